import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quavermill.Ui
import Quavermill.App

// The main window with its menus, and the about window, which only the about items open.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    readonly property var theme: Services.themeManager.currentTheme
    width: 1100
    height: 720
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    title: "Quavermill"
    color: Services.windowBackground(theme.isDark)

    MenuCommands {
        id: commands
        objectName: "menuCommands"
        onAboutRequested: {
            aboutWindow.show()
            aboutWindow.raise()
            aboutWindow.requestActivate()
        }
    }

    // The style's palette knows nothing of the theme: the titles take the theme's menu-bar colours.
    menuBar: MenuBar {
        objectName: "menuBar"
        background: Rectangle { color: window.theme.windowBackground }
        delegate: MenuBarItem {
            id: menuTitle
            readonly property bool marked: menuTitle.highlighted || menuTitle.down
            contentItem: Text {
                text: menuTitle.text
                font: menuTitle.font
                verticalAlignment: Text.AlignVCenter
                color: menuTitle.marked ? window.theme.menuBarHighlightedTextColor : window.theme.menuBarTextColor
            }
            background: Rectangle {
                color: menuTitle.marked ? window.theme.menuBarHighlight : "transparent"
            }
        }
        Menu {
            objectName: "appMenu"
            title: "Quavermill"
            Action {
                objectName: "appAboutAction"
                text: commands.aboutTitle
                onTriggered: commands.requestAbout()
            }
            MenuSeparator {}
            Action {
                id: quitAction
                objectName: "quitAction"
                text: commands.quitTitle
                shortcut: StandardKey.Quit
                onTriggered: commands.requestQuit()
            }
        }
        Menu {
            objectName: "languageMenu"
            title: commands.languageTitle
            Action {
                id: chineseAction
                objectName: "chineseAction"
                text: commands.simplifiedChineseTitle
                shortcut: "Ctrl+1"
                onTriggered: commands.chooseLanguage("zh-Hans")
            }
            Action {
                id: englishAction
                objectName: "englishAction"
                text: commands.englishTitle
                shortcut: "Ctrl+2"
                onTriggered: commands.chooseLanguage("en")
            }
        }
        Menu {
            title: commands.helpTitle
            Action {
                id: helpAboutAction
                objectName: "helpAboutAction"
                text: commands.aboutTitle
                shortcut: "Ctrl+?"
                onTriggered: commands.requestAbout()
            }
            MenuSeparator {}
            Action {
                objectName: "logViewerAction"
                text: commands.logViewerTitle
                onTriggered: mainView.controller.showLogViewer = true
            }
            Action {
                objectName: "laboratoryAction"
                text: commands.laboratoryTitle
                onTriggered: mainView.controller.showLaboratory = true
            }
        }
    }

    // Every key of the menus acts from each of the app's windows.
    AppWideShortcut { action: quitAction }
    AppWideShortcut { action: chineseAction }
    AppWideShortcut { action: englishAction }
    AppWideShortcut { action: helpAboutAction }

    MusicMainView {
        id: mainView
        objectName: "mainView"
        anchors.fill: parent
    }

    // Sized to its content and not resizable.
    Window {
        id: aboutWindow
        objectName: "aboutWindow"
        flags: Qt.Dialog | Qt.WindowCloseButtonHint
        width: aboutView.width
        height: aboutView.height
        minimumWidth: width
        maximumWidth: width
        minimumHeight: height
        maximumHeight: height
        color: Services.windowBackground(window.theme.isDark)
        AboutView {
            id: aboutView
            objectName: "aboutView"
            theme: window.theme
        }
    }
}
