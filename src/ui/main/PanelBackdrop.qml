import QtQuick
import Quavermill.Ui

// The backdrop of a full-window panel: a translucent plate, the theme's gradient and the blurred
// cover at 0.4 opacity. A double click on it (where nothing lies above) asks to close the panel.
Item {
    id: root
    property var theme
    // The blurred cover (an image://covers URL), or empty for none.
    property url blurredCoverSource

    signal doubleClicked()

    // Stands in for the ultra-thin material: without a blur of what lies beneath, a see-through
    // plate would show the view under the panel sharply, so the plate is opaque.
    Rectangle {
        anchors.fill: parent
        color: Services.windowBackground(root.theme.isDark)
    }
    ThemeGradient {
        anchors.fill: parent
        theme: root.theme
    }
    Image {
        objectName: "backdropCover"
        anchors.fill: parent
        source: root.blurredCoverSource
        sourceSize.width: Math.max(1, Math.min(root.width, 640))
        sourceSize.height: Math.max(1, Math.min(root.height, 640))
        fillMode: Image.Stretch
        asynchronous: true
        cache: false
        smooth: true
        opacity: status === Image.Ready ? 0.4 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
    }
    // Takes every click and wheel turn that reaches it, so nothing under the panel reacts.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton) root.doubleClicked() }
        onWheel: (wheel) => wheel.accepted = true
    }
}
