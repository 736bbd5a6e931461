import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Quavermill.Ui

// One song's information, 500 x 650: a header, the cover with the basic information, the
// technical details and the file information in a scrolling body, and Close in a footer. The
// file is read when the view is made; Close and Return ask the window to close (closeRequested).
Item {
    id: root

    required property var song // Song
    required property var theme
    readonly property alias model: info

    signal closeRequested()

    width: 500
    height: 650

    SongInfoViewModel {
        id: info
        objectName: "songInfoModel"
        song: root.song
        localization: Services.localization
    }
    Component.onCompleted: info.loadTechnicalInfo()

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.closeRequested()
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

    Column {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: header
            width: parent.width
            height: headerTitle.implicitHeight + 2 * 16
            color: root.theme.headerBackground
            Text {
                id: headerTitle
                objectName: "headerTitle"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: info.windowTitle
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: root.theme.primaryTextColor
            }
        }

        ScrollView {
            id: scroller
            objectName: "scroller"
            width: parent.width
            height: parent.height - header.height - footer.height
            contentWidth: availableWidth
            contentHeight: body.height + 2 * 16
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            clip: true

            Column {
                id: body
                x: 16
                y: 16
                width: scroller.availableWidth - 2 * 16
                spacing: 20

                Item {
                    objectName: "cover"
                    width: 200
                    height: 200
                    anchors.horizontalCenter: parent.horizontalCenter

                    CoverImage {
                        id: cover
                        coverImagePath: info.coverImagePath
                        printsFailures: false
                        // Windows of one cover (and the album grid) share its decoded picture.
                        cached: true
                        cornerFraction: 12 / 200
                        shownSize: Qt.size(200, 200)
                    }
                    // A loaded cover casts a soft shadow of its own shape.
                    Item {
                        objectName: "coverShadow"
                        anchors.centerIn: picture
                        width: picture.paintedWidth
                        height: picture.paintedHeight
                        visible: picture.status === Image.Ready
                        SoftShadow {
                            blurRadius: 8
                            cornerRadius: 12
                            color: Qt.rgba(0, 0, 0, 0.33)
                        }
                    }
                    Rectangle {
                        objectName: "coverPlaceholder"
                        anchors.fill: parent
                        radius: 12
                        color: root.theme.cardBackground
                        visible: picture.status !== Image.Ready
                        SystemImage {
                            anchors.centerIn: parent
                            name: "music.note"
                            color: root.theme.iconSecondary
                            pointSize: 60
                        }
                    }
                    Image {
                        id: picture
                        objectName: "coverImage"
                        anchors.fill: parent
                        source: cover.source
                        fillMode: Image.PreserveAspectFit
                        sourceSize.width: 200
                        sourceSize.height: 200
                        asynchronous: true
                        cache: false
                        visible: status === Image.Ready
                    }
                }

                InfoSection {
                    objectName: "basicInfoSection"
                    width: body.width
                    theme: root.theme
                    title: info.basicInfoTitle
                    InfoRow { objectName: "titleRow"; theme: root.theme; label: info.titleLabel; value: info.title }
                    InfoRow { objectName: "artistRow"; theme: root.theme; label: info.artistLabel; value: info.artist }
                    InfoRow { objectName: "albumRow"; theme: root.theme; label: info.albumLabel; value: info.album }
                    InfoRow { objectName: "durationRow"; theme: root.theme; label: info.durationLabel; value: info.durationText }
                }

                InfoSection {
                    objectName: "technicalSection"
                    width: body.width
                    theme: root.theme
                    title: info.technicalDetailsTitle
                    InfoRow { objectName: "formatRow"; theme: root.theme; label: info.formatLabel; value: info.audioFormat }
                    InfoRow { objectName: "bitrateRow"; theme: root.theme; label: info.bitrateLabel; value: info.bitrate }
                    InfoRow { objectName: "sampleRateRow"; theme: root.theme; label: info.sampleRateLabel; value: info.sampleRate }
                    InfoRow { objectName: "channelsRow"; theme: root.theme; label: info.channelsLabel; value: info.channels }
                }

                InfoSection {
                    objectName: "fileSection"
                    width: body.width
                    theme: root.theme
                    title: info.fileInformationTitle
                    InfoRow { objectName: "fileSizeRow"; theme: root.theme; label: info.fileSizeLabel; value: info.fileSize }
                    InfoRow {
                        objectName: "filePathRow"
                        theme: root.theme
                        label: info.filePathLabel
                        value: info.filePath
                        isPath: true
                    }
                }
            }
        }

        Rectangle {
            id: footer
            width: parent.width
            height: closeButton.implicitHeight + 2 * 12
            color: root.theme.headerBackground

            AbstractButton {
                id: closeButton
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: info.closeTitle
                onClicked: root.closeRequested()
                contentItem: Text {
                    text: closeButton.text
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: root.theme.buttonForeground
                    leftPadding: 24
                    rightPadding: 24
                    topPadding: 10
                    bottomPadding: 10
                }
                background: Rectangle {
                    radius: 8
                    color: root.theme.buttonBackground
                }
            }
        }
    }
}
