import QtQuick
import Quavermill.Ui

// The soft shadow of its parent, a rounded rectangle: a child drawn behind the parent's own
// content (z below 0) and reaching out around it by the blur. A parent that clips its children
// would clip the shadow too: cast it from an unclipped item of the same shape.
Image {
    id: shadow

    property real blurRadius: 0
    property real cornerRadius: 0
    property real offsetX: 0
    property real offsetY: 0
    property color color: "black"

    readonly property int reach: Shadows.margin(blurRadius)

    z: -1
    x: offsetX - reach
    y: offsetY - reach
    width: parent ? parent.width + 2 * reach : 0
    height: parent ? parent.height + 2 * reach : 0
    source: parent ? Shadows.url(Qt.size(parent.width, parent.height), cornerRadius, blurRadius, color) : ""
    asynchronous: true
    smooth: true
}
