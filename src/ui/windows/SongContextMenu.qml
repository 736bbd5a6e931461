import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The context menu of one song, for any song row: put it inside the row with the row's song,
//     SongContextMenu { song: row.song }
// It fills the row and opens at a right click. The menu is built when it first opens, so a long
// list carries no menus, and it follows the favourites and the playlists while it is shown.
Item {
    id: root

    required property var song // Song
    property var theme: Services.themeManager.currentTheme
    // The built menu (null until the first right click); tests and the row's keyboard handling use it.
    readonly property Menu menu: loader.item as Menu

    anchors.fill: parent

    // Builds the menu when needed and opens it at the point (in this item's coordinates).
    function popup(x, y) {
        loader.active = true
        root.menu.popup(root, x, y)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => root.popup(eventPoint.position.x, eventPoint.position.y)
    }

    Loader {
        id: loader
        active: false
        sourceComponent: Menu {
            id: menu
            objectName: "songContextMenu"
            readonly property alias actions: actions

            SongContextMenuModel {
                id: actions
                objectName: "songContextMenuModel"
                song: root.song
            }

            SongMenuItem {
                objectName: "favoriteItem"
                theme: root.theme
                text: actions.favoriteText
                onTriggered: actions.toggleFavorite()
            }
            // The playlist submenu stands here while there is a playlist at all.
            MenuSeparator {
                objectName: "divider"
                contentItem: Rectangle {
                    implicitHeight: 1
                    implicitWidth: 180
                    color: root.theme.borderColor
                }
            }
            SongMenuItem {
                objectName: "showInFinderItem"
                theme: root.theme
                text: actions.showInFinderText
                onTriggered: actions.showInFinder()
            }
            SongMenuItem {
                objectName: "songInfoItem"
                theme: root.theme
                text: actions.songInfoText
                onTriggered: actions.showSongInfo()
            }

            Instantiator {
                model: actions.hasPlaylists ? 1 : 0
                onObjectAdded: (index, object) => menu.insertMenu(1, object)
                onObjectRemoved: (index, object) => menu.removeMenu(object)
                delegate: Menu {
                    id: playlistMenu
                    objectName: "playlistMenu"
                    title: actions.addToPlaylistText
                    background: SongMenuBackground { theme: root.theme }

                    Instantiator {
                        model: actions
                        onObjectAdded: (index, object) => playlistMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => playlistMenu.removeItem(object)
                        delegate: SongMenuItem {
                            required property int index
                            required property string name
                            required property bool holdsSong
                            objectName: "playlistItem_" + index
                            theme: root.theme
                            text: name
                            checkmark: holdsSong
                            enabled: !holdsSong
                            onTriggered: actions.addToPlaylist(index)
                        }
                    }
                }
            }

            delegate: SongMenuItem { theme: root.theme }
            background: SongMenuBackground { theme: root.theme }
        }
    }
}
