import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The albums tab: the library's albums as an adaptive grid of cells built as they scroll into
// view, or why there are none. A click on a cell springs the album's detail up over the grid.
Item {
    id: root
    property DataManager dataManager
    property var theme
    readonly property alias gridState: gridState
    readonly property alias layout: columns

    LibraryTabState {
        id: tabState
        content: LibraryTabState.Albums
        dataManager: root.dataManager
        localization: Services.localization
    }
    AlbumGridState { id: gridState }
    AlbumGridLayout {
        id: columns
        // The grid sits inside the default margin on every side.
        availableWidth: root.width - 2 * grid.margin
    }

    LibraryMessageView {
        objectName: "albumsMessage"
        anchors.fill: parent
        visible: tabState.showsMessage
        theme: root.theme
        iconName: tabState.iconName
        title: tabState.title
        message: tabState.message
    }

    GridView {
        id: grid
        objectName: "albumGrid"
        readonly property real margin: 16
        // Exactly the columns' block (and the gap after the last one), centred in the tab.
        x: margin + columns.leadingInset
        width: columns.columnCount * columns.cellWidth + 0.5
        height: parent.height
        topMargin: margin
        bottomMargin: margin
        visible: !tabState.showsMessage
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // No current cell: a current item would be kept alive however far it scrolls away.
        currentIndex: -1
        cellWidth: columns.cellWidth
        // A cell and the 20 between rows.
        cellHeight: 171 + columns.spacing
        model: root.dataManager ? root.dataManager.albums : null
        delegate: Item {
            id: slot
            required property int index
            required property var album
            required property string title
            required property string artist
            required property string coverImage
            width: grid.cellWidth
            height: grid.cellHeight
            AlbumGridItem {
                // Centred in its column.
                x: (columns.columnWidth - width) / 2
                index: slot.index
                album: slot.album
                title: slot.title
                artist: slot.artist
                coverImage: slot.coverImage
                theme: root.theme
                letter: gridState.initialLetter(slot.title)
                onTapped: (album, cover) => gridState.selectAlbum(album, cover)
            }
        }
        ScrollBar.vertical: scrollBar
    }
    ScrollBar {
        id: scrollBar
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        visible: grid.visible
        policy: ScrollBar.AlwaysOn
    }

    // The detail overlay moves in from the bottom edge and fades in on a critically damped spring,
    // and leaves the same way; it takes clicks only while an album is open.
    Item {
        id: overlaySlot
        objectName: "albumOverlay"
        z: 1
        width: root.width
        height: root.height
        readonly property bool shown: gridState.isOpen
        enabled: shown
        y: shown ? 0 : root.height
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on y { SpringAnimation { spring: 3.5; damping: 0.42; epsilon: 0.5 } }
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }

        Loader {
            anchors.fill: parent
            active: overlaySlot.visible
            sourceComponent: MusicAlbumDetailView {
                objectName: "albumDetail"
                album: gridState.shownAlbum
                preloadedCover: gridState.shownCover
                songs: root.dataManager ? root.dataManager.songs : null
                theme: root.theme
                onCloseRequested: gridState.closeAlbumDetail()
            }
        }
    }
}
