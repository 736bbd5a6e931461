import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Quavermill.Ui

// The main window's content: toolbar (tab bar, theme menu, settings), the selected tab with the
// lyrics overlay over the songs tab, and the player bar along the bottom, all on the theme's
// background gradient.
Item {
    id: root
    readonly property var theme: Services.themeManager.currentTheme
    readonly property alias controller: controller

    MainViewController { id: controller }

    Rectangle {
        anchors.fill: parent
        color: Services.windowBackground(root.theme.isDark)
    }
    // Top-leading to bottom-trailing gradient under everything.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: root.width; y2: root.height
                GradientStop { position: 0; color: root.theme.mainBackgroundStart }
                GradientStop { position: 1; color: root.theme.mainBackgroundEnd }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }

    // Toolbar, without a background of its own.
    Item {
        id: toolbar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52

        ToolbarSegmentControl {
            id: tabBar
            objectName: "tabBar"
            anchors.centerIn: parent
            theme: root.theme
            selectedTab: controller.selectedTab
            onTabSelected: (tab) => controller.selectedTab = tab
        }

        Row {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 8
            leftPadding: 4
            rightPadding: 4

            ThemeMenuButton {
                objectName: "themeMenuButton"
                theme: root.theme
                controller: controller
            }
            ToolbarLabel {
                objectName: "settingsButton"
                text: controller.settingsTitle
                color: root.theme.primaryTextColor
                onClicked: controller.showSettings = true
            }
        }
    }

    // The tab content and, over the songs tab, the lyrics overlay.
    Item {
        id: content
        anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: playerBarSlot.top; bottomMargin: 8 }
        clip: true

        Repeater {
            model: 4
            delegate: Loader {
                id: tabLoader
                required property int index
                readonly property bool selected: controller.selectedTab === index
                objectName: "tabContent_" + index
                anchors.fill: parent
                opacity: selected ? 1 : 0
                visible: opacity > 0
                // A tab's view exists only while it is shown (or fading out).
                active: selected || opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
                sourceComponent: index === PlayModeTab.Songs ? songsTab
                               : index === PlayModeTab.Albums ? albumsTab
                               : index === PlayModeTab.Favorites ? favoritesTab : statisticsTab
            }
        }

        Item {
            id: lyricsSlot
            objectName: "lyricsSlot"
            z: 999
            width: content.width
            height: content.height
            readonly property bool shown: controller.lyricsOverlayShown
            y: shown ? 0 : content.height
            opacity: shown ? 1 : 0
            visible: opacity > 0
            Behavior on y { SpringAnimation { spring: 3.5; damping: 0.42; epsilon: 0.5 } }
            Behavior on opacity { NumberAnimation { duration: 300 } }
            // A fresh panel each time it comes on screen; it closes by clearing isPresented.
            Loader {
                objectName: "lyricsLoader"
                anchors.fill: parent
                active: lyricsSlot.visible
                sourceComponent: LyricsView {
                    theme: root.theme
                    isPresented: root.controller.showLyrics
                    preloadedCover: root.controller.currentCoverSource
                    onIsPresentedChanged: root.controller.showLyrics = isPresented
                }
            }
        }
    }

    Component {
        id: songsTab
        MusicSongsListView {
            dataManager: controller.dataManager
            theme: root.theme
        }
    }
    Component {
        id: albumsTab
        MusicAlbumGridView {
            objectName: "albumsView"
            dataManager: controller.dataManager
            theme: root.theme
        }
    }
    Component {
        id: favoritesTab
        MusicFavoritesView {
            objectName: "favoritesView"
            dataManager: controller.dataManager
            theme: root.theme
        }
    }
    Component {
        id: statisticsTab
        StatisticsView {
            theme: root.theme
        }
    }

    // The player bar on a translucent plate, with the default margin around it.
    Item {
        id: playerBarSlot
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: playerBar.implicitHeight + 24

        // Stands in for the translucent material behind the bar.
        Rectangle {
            anchors.fill: playerBar
            radius: 10
            color: root.theme.isDark ? Qt.rgba(0.1, 0.1, 0.12, 0.55) : Qt.rgba(1, 1, 1, 0.55)
        }
        PlayerControlView {
            id: playerBar
            objectName: "playerBar"
            anchors { fill: parent; margins: 12 }
            theme: root.theme
            onLyricsRequested: controller.openLyrics()
        }
    }

    Sheet {
        id: settingsSheet
        objectName: "settingsSheet"
        theme: root.theme
        visible: controller.showSettings
        onClosed: controller.showSettings = false
        content: SettingsView {
            dataManager: controller.dataManager
            theme: root.theme
            isLaboratoryPresented: controller.showLaboratory
            onIsLaboratoryPresentedChanged: controller.showLaboratory = isLaboratoryPresented
            onDismissRequested: settingsSheet.close()
        }
    }
    Sheet {
        id: logViewerSheet
        objectName: "logViewerSheet"
        theme: root.theme
        // Its own size where the window has room, the window's otherwise.
        width: Math.min(900, parent ? parent.width : 900)
        height: Math.min(700, parent ? parent.height : 700)
        visible: controller.showLogViewer
        onClosed: controller.showLogViewer = false
        content: LogViewerView {
            theme: root.theme
            onDismissRequested: logViewerSheet.close()
        }
    }
}
