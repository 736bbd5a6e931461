import QtQuick

// One library figure as a tile: the value above its label, centred. The icon is named by the
// caller but not drawn; the tile shows only the figure and what it counts.
Rectangle {
    id: card

    property string icon
    property string label
    property string value
    required property var theme

    implicitHeight: figures.implicitHeight + 32
    radius: 8
    color: theme.cardBackground

    Column {
        id: figures
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.value
            font.pixelSize: 17
            font.bold: true
            color: card.theme.primaryTextColor
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: card.label
            font.pixelSize: 10
            color: card.theme.secondaryTextColor
        }
    }
}
