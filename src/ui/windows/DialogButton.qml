import QtQuick
import QtQuick.Controls

// A button of the app's alerts: a rounded plate with its title, on the theme's card colour, or
// the system's red with white text for an action that destroys something.
AbstractButton {
    id: button

    required property var theme
    property bool destructive: false

    implicitWidth: Math.max(90, label.implicitWidth + 40)
    implicitHeight: label.implicitHeight + 16
    hoverEnabled: true

    background: Rectangle {
        radius: 8
        color: button.destructive ? "#FF3B30" : button.theme.cardBackground
        border.width: button.destructive ? 0 : 1
        border.color: button.theme.borderColor
        opacity: button.down ? 0.75 : (button.hovered ? 0.9 : 1)
    }
    contentItem: Text {
        id: label
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        font.weight: Font.Medium
        color: button.destructive ? "white" : button.theme.primaryTextColor
    }
}
