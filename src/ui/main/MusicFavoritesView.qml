import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The favourites tab: the favourite songs in library order, as the songs tab lists them, or a
// note that there are none yet; on the theme's gradient.
Item {
    id: root
    property DataManager dataManager
    property var theme
    readonly property alias favoriteSongs: favoriteSongs

    SongRowsModel {
        id: favoriteSongs
        songs: FavoriteSongsModel {
            sourceModel: root.dataManager ? root.dataManager.songs : null
            favorites: Services.favorites
        }
        player: Services.player
    }
    FavoritesTabState {
        id: tabState
        localization: Services.localization
    }

    ThemeGradient {
        anchors.fill: parent
        theme: root.theme
    }

    LibraryMessageView {
        objectName: "favoritesEmpty"
        anchors.fill: parent
        visible: favoriteSongs.isEmpty
        theme: root.theme
        spacing: 16
        messageAlignment: Text.AlignLeft
        iconName: tabState.iconName
        title: tabState.emptyTitle
        message: tabState.emptyMessage
    }

    ListView {
        id: list
        objectName: "favoritesList"
        anchors.fill: parent
        visible: !favoriteSongs.isEmpty
        clip: true
        spacing: 0
        boundsBehavior: Flickable.StopAtBounds
        model: favoriteSongs
        delegate: SongDetailRowView {
            objectName: "favoriteRow_" + index
            width: list.width
            theme: root.theme
            rows: favoriteSongs
        }
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
    }
}
