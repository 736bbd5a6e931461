import QtQuick
import Quavermill.Ui

// A cover from the cover folder, scaled to fill its frame (the overflow cropped), or where there
// is none ("default_album", a missing or unreadable file) the placeholder: a faint tint with a
// note symbol. The file is decoded off the main thread; it has no size of its own.
Item {
    id: root
    property string coverName
    property var theme
    property real radius: 0
    property real symbolPointSize: 13
    readonly property bool showsPicture: picture.status === Image.Ready

    CoverImage {
        id: cover
        coverImagePath: root.coverName
        printsFailures: false
        cornerFraction: root.width > 0 ? root.radius / root.width : 0
        shownSize: Qt.size(root.width, root.height)
    }

    Rectangle {
        objectName: "coverPlaceholder"
        anchors.fill: parent
        radius: root.radius
        color: ThemeTint.of(root.theme.primaryTextColor, 0.05)
        visible: !root.showsPicture
        SystemImage {
            anchors.centerIn: parent
            name: "music.note"
            color: ThemeTint.of(root.theme.primaryTextColor, 0.2)
            pointSize: root.symbolPointSize
        }
    }
    Image {
        id: picture
        objectName: "coverPicture"
        anchors.fill: parent
        source: cover.source
        fillMode: Image.PreserveAspectCrop
        // Logical pixels: the provider gets them times the screen's pixel ratio.
        sourceSize.width: Math.max(1, Math.ceil(root.width))
        sourceSize.height: Math.max(1, Math.ceil(root.height))
        asynchronous: true
        cache: false
        visible: root.showsPicture
    }
}
