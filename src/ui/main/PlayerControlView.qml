import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quavermill.Ui

// The transport bar: the current song, the transport buttons, the progress and the volume.
Item {
    id: bar
    property var theme
    readonly property alias model: model
    // The cover was clicked; the main view opens the lyrics when a song is current.
    signal lyricsRequested()

    implicitHeight: 50 + 24

    PlayerControlModel { id: model }

    RowLayout {
        anchors { fill: parent; leftMargin: 20; rightMargin: 20; topMargin: 12; bottomMargin: 12 }
        spacing: 20

        // The current song.
        Item {
            Layout.preferredWidth: 200
            Layout.fillHeight: true
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Item {
                    objectName: "playerCover"
                    width: 50
                    height: 50
                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: Qt.rgba(0.56, 0.56, 0.58, 0.3)
                        visible: coverPicture.status !== Image.Ready
                        SystemImage {
                            anchors.centerIn: parent
                            name: "music.note"
                            color: bar.theme.iconSecondary
                            pointSize: 13
                        }
                    }
                    Image {
                        id: coverPicture
                        anchors.fill: parent
                        source: model.coverSource
                        sourceSize.width: 50
                        sourceSize.height: 50
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: false
                        visible: status === Image.Ready
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: bar.lyricsRequested()
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 200 - 50 - 12
                    spacing: 2
                    Text {
                        objectName: "noSongText"
                        visible: !model.hasSong
                        text: model.noSongText
                        font.pixelSize: 10
                        color: bar.theme.secondaryTextColor
                    }
                    Text {
                        objectName: "songTitle"
                        visible: model.hasSong
                        width: parent.width
                        text: model.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: bar.theme.primaryTextColor
                    }
                    Text {
                        objectName: "songArtist"
                        visible: model.hasSong
                        width: parent.width
                        text: model.artist
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 10
                        color: bar.theme.secondaryTextColor
                    }
                    Text {
                        objectName: "queuePosition"
                        visible: model.hasSong && model.showsQueuePosition
                        text: model.queuePositionText
                        font.pixelSize: 10
                        color: bar.theme.secondaryTextColor
                        opacity: 0.7
                    }
                }
            }
        }

        Item { Layout.fillWidth: true }

        // Transport buttons.
        Row {
            spacing: 16
            Layout.alignment: Qt.AlignVCenter
            IconButton {
                objectName: "heartButton"
                anchors.verticalCenter: parent.verticalCenter
                name: model.heartIcon
                color: model.isFavorite ? "#FF3B30" : bar.theme.iconSecondary
                pointSize: 16
                enabled: model.heartEnabled
                onClicked: model.toggleFavorite()
                Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            }
            IconButton {
                objectName: "previousButton"
                anchors.verticalCenter: parent.verticalCenter
                name: "backward.fill"
                color: bar.theme.iconPrimary
                pointSize: 18
                enabled: model.previousEnabled
                onClicked: model.previous()
            }
            Item {
                objectName: "playPauseButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                enabled: model.playPauseEnabled
                opacity: enabled ? 1 : 0.35
                Rectangle {
                    objectName: "playCircle"
                    anchors.fill: parent
                    radius: 20
                    color: bar.theme.accentColor
                    opacity: 0.15
                    visible: model.showsPlayCircle
                }
                SystemImage {
                    objectName: "playPauseIcon"
                    anchors.centerIn: parent
                    name: model.playPauseIcon
                    color: bar.theme.iconPrimary
                    pointSize: 20
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: model.togglePlayPause()
                }
            }
            IconButton {
                objectName: "nextButton"
                anchors.verticalCenter: parent.verticalCenter
                name: "forward.fill"
                color: bar.theme.iconPrimary
                pointSize: 18
                enabled: model.nextEnabled
                onClicked: model.next()
            }
            IconButton {
                id: playModeButton
                objectName: "playModeButton"
                anchors.verticalCenter: parent.verticalCenter
                name: model.playModeIcon
                color: bar.theme.iconSecondary
                pointSize: 16
                onClicked: model.togglePlayMode()
                ToolTip.visible: playModeButton.hovered
                ToolTip.text: model.playModeTooltip
                ToolTip.delay: 600
            }
        }

        Item { Layout.fillWidth: true }

        // Progress and volume.
        Item {
            Layout.preferredWidth: 310
            Layout.fillHeight: true
            Row {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: 8
                Text {
                    objectName: "elapsedTime"
                    width: 35
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: model.elapsedText
                    font.pixelSize: 10
                    color: bar.theme.secondaryTextColor
                }
                ThemedSlider {
                    objectName: "progressSlider"
                    width: 200
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: model.sliderMaximum
                    value: model.sliderValue
                    enabled: model.sliderEnabled
                    tint: bar.theme.accentColor
                    onPressedChanged: pressed ? model.beginSeek() : model.endSeek()
                    onMoved: model.updateSeek(value)
                }
                Text {
                    objectName: "totalTime"
                    width: 35
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignLeft
                    text: model.totalText
                    font.pixelSize: 10
                    color: bar.theme.secondaryTextColor
                }
                IconButton {
                    id: volumeButton
                    objectName: "volumeButton"
                    anchors.verticalCenter: parent.verticalCenter
                    name: model.volumeIcon
                    color: bar.theme.iconSecondary
                    pointSize: 14
                    onClicked: volumePopover.visible ? volumePopover.close() : volumePopover.open()

                    Popup {
                        id: volumePopover
                        objectName: "volumePopover"
                        width: 200
                        x: (volumeButton.width - width) / 2
                        y: -height - 8
                        // Kept inside the window: it moves along the edge rather than shrinking.
                        margins: 8
                        padding: 0
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        background: Rectangle {
                            color: bar.theme.cardBackground
                            border.color: bar.theme.borderColor
                            radius: 8
                        }
                        contentItem: VolumePopoverView {
                            theme: bar.theme
                            model: bar.model
                        }
                    }
                }
            }
        }
    }
}
