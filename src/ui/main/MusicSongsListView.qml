import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The songs tab: the whole library as one list, or why there is nothing to list.
Item {
    id: root
    property DataManager dataManager
    property var theme

    LibraryTabState {
        id: tabState
        dataManager: root.dataManager
        localization: Services.localization
    }

    LibraryMessageView {
        objectName: "libraryMessage"
        anchors.fill: parent
        visible: tabState.showsMessage
        theme: root.theme
        iconName: tabState.iconName
        title: tabState.title
        message: tabState.message
    }

    SongsView {
        objectName: "songsView"
        anchors.fill: parent
        visible: tabState.showsContent
        songs: root.dataManager ? root.dataManager.songs : null
        theme: root.theme
    }
}
