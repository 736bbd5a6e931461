import QtQuick
import Quavermill.Ui

// A ranking row's place: a white number on a gold, silver or bronze medal for the first three,
// "#" and a grey number after them.
Item {
    id: badge
    property int rank
    property bool hasMedal
    property color medalColor
    property var theme
    implicitWidth: 30
    implicitHeight: 30

    // The medal's own glow under it.
    Item {
        visible: badge.hasMedal
        anchors.centerIn: parent
        width: 30
        height: 30
        SoftShadow {
            blurRadius: 4
            cornerRadius: 15
            offsetY: 2
            color: ThemeTint.of(badge.medalColor, 0.4)
        }
    }
    Rectangle {
        objectName: "medal"
        visible: badge.hasMedal
        anchors.centerIn: parent
        width: 30
        height: 30
        radius: 15
        gradient: Gradient {
            GradientStop { position: 0; color: badge.medalColor }
            GradientStop { position: 1; color: ThemeTint.of(badge.medalColor, 0.7) }
        }
    }
    Text {
        visible: !badge.hasMedal
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: -8
        text: "#"
        font.pixelSize: 10
        color: ThemeTint.of(badge.theme.primaryTextColor, 0.3)
    }
    Text {
        objectName: "rankNumber"
        anchors.centerIn: parent
        text: badge.rank
        font.pixelSize: 14
        font.bold: true
        color: badge.hasMedal ? "white" : ThemeTint.of(badge.theme.primaryTextColor, 0.7)
    }
}
