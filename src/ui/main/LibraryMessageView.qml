import QtQuick
import Quavermill.Ui

// Why a library view has nothing to show: an icon, a title and an explanation, centred.
Item {
    id: root
    property var theme
    property string iconName
    property string title
    property string message
    property real spacing: 20
    property int messageAlignment: Text.AlignHCenter

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: root.spacing

        SystemImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.iconName
            color: root.theme.iconSecondary
            pointSize: 60
        }
        Text {
            objectName: "messageTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: root.theme.primaryTextColor
        }
        Text {
            objectName: "messageText"
            // As wide as its text, up to the full width; wrapped lines align within that.
            width: Math.min(implicitWidth, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: root.messageAlignment
            wrapMode: Text.WordWrap
            text: root.message
            font.pixelSize: 13
            color: root.theme.secondaryTextColor
        }
    }
}
