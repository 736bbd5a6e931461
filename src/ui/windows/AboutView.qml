import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Quavermill.Ui

// The About window's content, 350 x 480: the icon, name and version, the four contact links and
// the copyright line, on the theme's gradient.
Item {
    id: root

    required property var theme

    width: 350
    height: 480

    AboutViewModel {
        id: about
        objectName: "aboutModel"
        localization: Services.localization
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: root.width; y2: root.height
                GradientStop { position: 0.0; color: root.theme.mainBackgroundStart }
                GradientStop { position: 1.0; color: root.theme.mainBackgroundEnd }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(root.theme.borderColor.r, root.theme.borderColor.g, root.theme.borderColor.b, 0.2)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Column {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 40
            Layout.bottomMargin: 30
            spacing: 16

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 80

                // The icon's shadow is that of its rounded plate, which fills the middle 224 of its
                // 256 units with corners of 52; a prepared image, so every renderer draws it.
                Item {
                    objectName: "appIconShadow"
                    anchors.fill: parent
                    anchors.margins: 5
                    visible: appIcon.visible
                    SoftShadow {
                        blurRadius: 5
                        cornerRadius: 16
                        offsetY: 2
                        color: Qt.rgba(0, 0, 0, 0.2)
                    }
                }
                Image {
                    id: appIcon
                    objectName: "appIcon"
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: about.appIconSource
                    sourceSize.width: 160
                    sourceSize.height: 160
                }
                SystemImage {
                    objectName: "fallbackIcon"
                    anchors.fill: parent
                    visible: !appIcon.visible
                    name: "music.note.list"
                    color: root.theme.accentColor
                }
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Quavermill"
                    font.pixelSize: 24
                    font.bold: true
                    color: root.theme.primaryTextColor
                }
                Text {
                    objectName: "versionLine"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: about.versionLine
                    font.pixelSize: 13
                    color: root.theme.secondaryTextColor
                }
            }
        }

        Column {
            Layout.fillWidth: true
            Layout.leftMargin: 30
            Layout.rightMargin: 30
            spacing: 12

            Repeater {
                objectName: "socialRows"
                model: about.socialMedias
                delegate: SocialMediaRow {
                    width: parent.width
                    theme: root.theme
                    onActivated: about.openLink(index)
                }
            }
        }

        Item { Layout.fillHeight: true }

        Text {
            objectName: "copyright"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 30
            text: about.copyright
            font.pixelSize: 11
            color: root.theme.secondaryTextColor
            opacity: 0.6
        }
    }
}
