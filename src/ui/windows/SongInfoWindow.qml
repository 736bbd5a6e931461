import QtQuick
import QtQuick.Window
import Quavermill.Ui

// The window of one song's information. Its size, title, buttons and place on screen are set by
// the keeper that opens it; it brings its own theme manager.
Window {
    id: window

    required property var song // Song
    required property ThemeManager themeManager

    width: 500
    height: 650

    SongInfoView {
        objectName: "songInfoView"
        anchors.fill: parent
        song: window.song
        theme: window.themeManager.currentTheme
        onCloseRequested: window.close()
    }
}
