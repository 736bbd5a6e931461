import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// A continuous slider tinted with a colour.
Slider {
    id: slider
    property color tint: "steelblue"
    property color trackColor: Qt.rgba(0.5, 0.5, 0.5, 0.3)
    implicitHeight: 20
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: slider.trackColor
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: slider.tint
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 14
        height: 14
        radius: 7
        color: "white"
        border.color: Qt.rgba(0, 0, 0, 0.2)
    }
}
