import QtQuick
import QtQuick.Shapes
import Quavermill.Ui

// One figure: an icon and a caption over the value, on a softly shaded rounded card.
Item {
    id: card
    property string title
    property string value
    property string icon
    property var theme
    implicitHeight: content.implicitHeight + 32

    SoftShadow {
        objectName: "cardShadow"
        blurRadius: 5
        cornerRadius: 16
        offsetY: 2
        color: Qt.rgba(0, 0, 0, 0.05)
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: ThemeTint.of(card.theme.cardBackground, 0.6)
    }
    // The diagonal sheen over the fill and the diagonal outline, as one rounded shape each. Drawn
    // through a layer: the software renderer draws a bare Shape that has scrolled wholly out of
    // the page's clip (under the toolbar) with no clip at all, and never repaints where it went.
    Shape {
        anchors.fill: parent
        layer.enabled: true
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: card.width; y2: card.height
                GradientStop { position: 0; color: ThemeTint.of(card.theme.cardBackground, 0.4) }
                GradientStop { position: 1; color: ThemeTint.of(card.theme.cardBackground, 0.2) }
            }
            startX: 16; startY: 0
            PathLine { x: card.width - 16; y: 0 }
            PathArc { x: card.width; y: 16; radiusX: 16; radiusY: 16 }
            PathLine { x: card.width; y: card.height - 16 }
            PathArc { x: card.width - 16; y: card.height; radiusX: 16; radiusY: 16 }
            PathLine { x: 16; y: card.height }
            PathArc { x: 0; y: card.height - 16; radiusX: 16; radiusY: 16 }
            PathLine { x: 0; y: 16 }
            PathArc { x: 16; y: 0; radiusX: 16; radiusY: 16 }
        }
        ShapePath {
            strokeWidth: 1
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: card.width; y2: card.height
                GradientStop { position: 0; color: ThemeTint.of(card.theme.accentColor, 0.3) }
                GradientStop { position: 1; color: ThemeTint.of(card.theme.accentColor, 0.05) }
            }
            // The outer edge, then the inner edge one point in: the ring between them is the outline.
            startX: 16; startY: 0
            PathLine { x: card.width - 16; y: 0 }
            PathArc { x: card.width; y: 16; radiusX: 16; radiusY: 16 }
            PathLine { x: card.width; y: card.height - 16 }
            PathArc { x: card.width - 16; y: card.height; radiusX: 16; radiusY: 16 }
            PathLine { x: 16; y: card.height }
            PathArc { x: 0; y: card.height - 16; radiusX: 16; radiusY: 16 }
            PathLine { x: 0; y: 16 }
            PathArc { x: 16; y: 0; radiusX: 16; radiusY: 16 }
            PathMove { x: 16; y: 1 }
            PathArc { x: 1; y: 16; radiusX: 15; radiusY: 15; direction: PathArc.Counterclockwise }
            PathLine { x: 1; y: card.height - 16 }
            PathArc { x: 16; y: card.height - 1; radiusX: 15; radiusY: 15; direction: PathArc.Counterclockwise }
            PathLine { x: card.width - 16; y: card.height - 1 }
            PathArc { x: card.width - 1; y: card.height - 16; radiusX: 15; radiusY: 15; direction: PathArc.Counterclockwise }
            PathLine { x: card.width - 1; y: 16 }
            PathArc { x: card.width - 16; y: 1; radiusX: 15; radiusY: 15; direction: PathArc.Counterclockwise }
            PathLine { x: 16; y: 1 }
        }
    }

    Column {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8
        Row {
            spacing: 8
            SystemImage {
                anchors.verticalCenter: parent.verticalCenter
                name: card.icon
                color: card.theme.accentColor
                pointSize: 13
            }
            Text {
                objectName: "cardTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                font.pixelSize: 14
                font.weight: Font.Medium
                color: ThemeTint.of(card.theme.primaryTextColor, 0.8)
            }
        }
        Text {
            objectName: "cardValue"
            text: card.value
            font.pixelSize: 24
            font.bold: true
            color: card.theme.primaryTextColor
        }
    }
}
