import QtQuick
import Quavermill.Ui

// A borderless button showing one icon; dimmed while disabled.
Item {
    id: button
    property alias name: icon.name
    property alias color: icon.color
    property alias pointSize: icon.pointSize
    property alias hovered: hover.hovered
    signal clicked()

    implicitWidth: Math.max(icon.width, 24)
    implicitHeight: Math.max(icon.height, 24)
    opacity: enabled ? 1 : 0.35

    SystemImage {
        id: icon
        anchors.centerIn: parent
    }
    HoverHandler { id: hover }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
