import QtQuick
import QtQuick.Window

Window {
    id: window
    width: 1100
    height: 720
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    title: "Quavermill"

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#0F2027" }
            GradientStop { position: 1.0; color: "#203A43" }
        }
    }
}
