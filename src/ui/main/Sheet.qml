import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// A sheet over the main window holding one of the module's views by name (the settings screen,
// the log viewer); it stays empty while that view does not exist.
Popup {
    id: sheet
    property var theme
    property string viewName
    property var dataManager: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 550
    height: 500
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    // The theme's backgrounds are translucent: an opaque base keeps the window behind from
    // showing through the sheet.
    background: Rectangle {
        color: Services.windowBackground(sheet.theme.isDark)
        radius: 10
        Rectangle {
            anchors.fill: parent
            color: sheet.theme.mainBackgroundStart
            radius: 10
            border.color: sheet.theme.borderColor
        }
    }
    contentItem: Loader {
        active: sheet.visible && Services.hasView(sheet.viewName)
        source: sheet.viewName + ".qml"
        onLoaded: {
            if (item.hasOwnProperty("dataManager"))
                item.dataManager = Qt.binding(() => sheet.dataManager)
            if (item.dismissRequested)
                item.dismissRequested.connect(sheet.close)
        }
    }
}
