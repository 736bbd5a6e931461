import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// An item of the song context menu in the theme's colours: its text, then a check mark when asked.
// A disabled item is drawn faded.
MenuItem {
    id: item

    required property var theme
    property bool checkmark: false

    implicitWidth: 200
    opacity: enabled ? 1 : 0.5

    contentItem: Row {
        spacing: 6
        leftPadding: 4
        rightPadding: item.subMenu ? 12 : 0
        Text {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font.pixelSize: 13
            color: item.theme.primaryTextColor
        }
        SystemImage {
            objectName: "checkmark"
            anchors.verticalCenter: parent.verticalCenter
            visible: item.checkmark
            name: "checkmark"
            color: item.theme.primaryTextColor
            pointSize: 12
        }
    }
    arrow: SystemImage {
        x: item.mirrored ? item.leftPadding : item.width - width - item.rightPadding
        y: (item.height - height) / 2
        visible: item.subMenu
        name: "chevron.right"
        color: item.theme.secondaryTextColor
        pointSize: 10
    }
    background: Rectangle {
        color: item.highlighted ? item.theme.listRowHoverBackground : "transparent"
        radius: 4
    }
}
