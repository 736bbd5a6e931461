import QtQuick
import Quavermill.Ui

// An album without a loaded cover: a card with a note and the title's first letter.
Item {
    id: root
    property var theme
    property string letter
    property real radius: 8
    property real iconSize: 32
    property real letterSize: 20
    property real spacing: 8

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.theme.cardBackground
        border.width: 1
        border.color: Qt.rgba(root.theme.borderColor.r, root.theme.borderColor.g, root.theme.borderColor.b,
                              root.theme.borderColor.a * 0.3)
    }
    Column {
        anchors.centerIn: parent
        spacing: root.spacing
        SystemImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "music.quarternote.3"
            color: Qt.rgba(root.theme.accentColor.r, root.theme.accentColor.g, root.theme.accentColor.b,
                           root.theme.accentColor.a * 0.5)
            pointSize: root.iconSize
        }
        Text {
            objectName: "placeholderLetter"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.letter.length > 0
            text: root.letter
            font.pixelSize: root.letterSize
            font.bold: true
            color: root.theme.primaryTextColor
        }
    }
}
