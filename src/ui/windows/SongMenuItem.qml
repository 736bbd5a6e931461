import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// An item of the song context menu in the theme's colours: its text, and a check mark at its end
// when asked.
// A disabled item is drawn faded.
MenuItem {
    id: item

    required property var theme
    property bool checkmark: false

    implicitWidth: 200
    opacity: enabled ? 1 : 0.5

    // The text takes the width the check mark leaves; a longer one is cut short with "…".
    contentItem: Item {
        implicitHeight: Math.max(label.implicitHeight, mark.height)
        Text {
            id: label
            objectName: "label"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.right: mark.visible ? mark.left : parent.right
            anchors.rightMargin: mark.visible ? 6 : (item.subMenu ? 12 : 0)
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: item.theme.primaryTextColor
        }
        SystemImage {
            id: mark
            objectName: "checkmark"
            anchors.right: parent.right
            anchors.rightMargin: item.subMenu ? 12 : 0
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
