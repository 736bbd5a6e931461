import QtQuick
import Quavermill.Ui

// A full-window panel's close button: a breathing gradient plate under a downward chevron.
Item {
    id: root
    property var theme
    signal clicked()

    width: 120
    height: 30

    Rectangle {
        id: plate
        objectName: "breathingPlate"
        anchors.fill: parent
        radius: 12
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(root.theme.accentColor.r, root.theme.accentColor.g, root.theme.accentColor.b, 0.15) }
            GradientStop { position: 1; color: Qt.rgba(root.theme.accentColor.r, root.theme.accentColor.g, root.theme.accentColor.b, 0.05) }
        }
        // Swells to 110 % and back, 2 s each way, for as long as the handle is shown.
        SequentialAnimation on scale {
            running: root.visible
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 1.1; duration: 2000; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 1.1; to: 1.0; duration: 2000; easing.type: Easing.InOutQuad }
        }
    }
    SystemImage {
        objectName: "breathingChevron"
        anchors.centerIn: parent
        name: "chevron.compact.down"
        color: root.theme.accentColor
        pointSize: 28
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: root.clicked()
    }
}
