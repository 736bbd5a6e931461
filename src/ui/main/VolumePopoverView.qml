import QtQuick
import Quavermill.Ui

// The volume popover: a title, a slider between two speaker icons, and the volume in percent.
Item {
    id: view
    property var theme
    property PlayerControlModel model

    implicitWidth: 200
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        anchors { fill: parent; margins: 16 }
        spacing: 12

        Text {
            objectName: "volumeTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.model.volumeTitle
            font.pixelSize: 10
            font.weight: Font.Medium
            color: view.theme.primaryTextColor
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            SystemImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "speaker.fill"
                color: view.theme.iconSecondary
                pointSize: 12
            }
            ThemedSlider {
                objectName: "volumeSlider"
                width: 120
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: 1
                value: view.model.volumeValue
                tint: view.theme.accentColor
                onMoved: view.model.setVolume(value)
                onPressedChanged: if (!pressed) view.model.commitVolume()
            }
            SystemImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "speaker.wave.3.fill"
                color: view.theme.iconSecondary
                pointSize: 12
            }
        }
        Text {
            objectName: "volumePercent"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.model.volumePercentText
            font.pixelSize: 10
            color: view.theme.secondaryTextColor
        }
    }
}
