import QtQuick
import QtQuick.Shapes

// The theme's background gradient, from the top-leading to the bottom-trailing corner.
Shape {
    id: root
    property var theme
    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: root.width; y2: root.height
            GradientStop { position: 0; color: root.theme.mainBackgroundStart }
            GradientStop { position: 1; color: root.theme.mainBackgroundEnd }
        }
        startX: 0; startY: 0
        PathLine { x: root.width; y: 0 }
        PathLine { x: root.width; y: root.height }
        PathLine { x: 0; y: root.height }
        PathLine { x: 0; y: 0 }
    }
}
