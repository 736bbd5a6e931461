import QtQuick
import QtQuick.Shapes

// A background of a sheet's view, rounded where it meets the sheet's rounded corners: the whole
// page (both ends), its header band (the top end) or its footer band (the bottom end). Square
// corners there would poke out of the sheet's rounding.
Shape {
    id: plate

    // The sheet's corner radius (Sheet.qml).
    property real radius: 10
    property bool roundsTop: true
    property bool roundsBottom: true
    property alias fillColor: path.fillColor
    property alias fillGradient: path.fillGradient

    readonly property real topRadius: roundsTop ? radius : 0
    readonly property real bottomRadius: roundsBottom ? radius : 0

    ShapePath {
        id: path
        strokeWidth: -1
        startX: plate.topRadius; startY: 0
        PathLine { x: plate.width - plate.topRadius; y: 0 }
        PathArc { x: plate.width; y: plate.topRadius; radiusX: plate.topRadius; radiusY: plate.topRadius }
        PathLine { x: plate.width; y: plate.height - plate.bottomRadius }
        PathArc { x: plate.width - plate.bottomRadius; y: plate.height; radiusX: plate.bottomRadius; radiusY: plate.bottomRadius }
        PathLine { x: plate.bottomRadius; y: plate.height }
        PathArc { x: 0; y: plate.height - plate.bottomRadius; radiusX: plate.bottomRadius; radiusY: plate.bottomRadius }
        PathLine { x: 0; y: plate.topRadius }
        PathArc { x: plate.topRadius; y: 0; radiusX: plate.topRadius; radiusY: plate.topRadius }
    }
}
