import QtQuick
import QtQuick.Window
import Quavermill.Ui

// An icon by its name, drawn in one colour at about the size of text of the given point size.
Image {
    id: root
    property string name
    property color color: "black"
    property real pointSize: 13

    width: Math.round(pointSize * 1.15)
    height: width
    sourceSize.width: width * Screen.devicePixelRatio
    sourceSize.height: height * Screen.devicePixelRatio
    source: name.length > 0 ? SystemImages.url(name, color) : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
    cache: true
}
