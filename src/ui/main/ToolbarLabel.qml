import QtQuick
import Quavermill.Ui

// The toolbar's text label: 14 pt medium text, 28 high, 12 of padding on each side, clear
// background; the whole rectangle takes clicks.
Item {
    id: root
    property alias text: label.text
    property color color: "black"
    signal clicked()

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 28

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 14
        font.weight: Font.Medium
        color: root.color
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
