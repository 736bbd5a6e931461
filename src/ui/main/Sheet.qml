import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// A modal sheet over a window, holding one view (the settings screen, the laboratory screen, the
// log viewer). The view is made each time the sheet opens and dropped when it closes.
Popup {
    id: sheet
    required property var theme
    property Component content

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 550
    height: 500
    modal: true
    padding: 0
    // Takes the keyboard when it opens, so that Escape closes it (the top one of nested sheets).
    focus: true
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
    // The view is made once the sheet has opened and taken the keyboard, so that a sheet the view
    // opens at once (the laboratory over the settings) comes after it and takes the keyboard.
    contentItem: Loader {
        active: sheet.opened
        sourceComponent: sheet.content
    }
}
