import QtQuick
import Quavermill.Ui

// A row's 30 x 30 cover: the picture (or a placeholder), the hover mask with play or pause, and
// the accent outline with its badge while the row's song plays.
Item {
    id: thumb
    property var theme
    property alias coverImagePath: cover.coverImagePath
    property bool hovered: false
    property string maskIcon: "play.fill"
    property bool showsNowPlayingMark: false
    width: 30
    height: 30

    CoverImage { id: cover; cornerFraction: 4 / 30; shownSize: Qt.size(30, 30) }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Qt.rgba(0.56, 0.56, 0.58, 0.3)
        visible: picture.status !== Image.Ready
        SystemImage {
            anchors.centerIn: parent
            name: "music.note"
            color: thumb.theme.iconSecondary
            pointSize: 10
        }
    }
    Image {
        id: picture
        anchors.fill: parent
        source: cover.source
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 30
        sourceSize.height: 30
        asynchronous: true
        cache: false
        visible: status === Image.Ready
    }
    Rectangle {
        objectName: "hoverMask"
        anchors.fill: parent
        radius: 4
        color: Qt.rgba(0, 0, 0, 0.6)
        opacity: thumb.hovered ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        SystemImage {
            anchors.centerIn: parent
            name: thumb.maskIcon
            color: "white"
            pointSize: 12
        }
    }
    Item {
        objectName: "nowPlayingMark"
        anchors.fill: parent
        opacity: thumb.showsNowPlayingMark ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.color: thumb.theme.accentColor
            border.width: 2
        }
        Rectangle {
            width: 12
            height: 12
            radius: 6
            x: 30 - 12 + 3
            y: 30 - 12 + 3
            color: thumb.theme.cardBackground
            SystemImage {
                anchors.centerIn: parent
                name: "play.fill"
                color: thumb.theme.accentColor
                pointSize: 7
            }
        }
    }
}
