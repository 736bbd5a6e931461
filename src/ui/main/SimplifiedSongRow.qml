import QtQuick
import Quavermill.Ui

// One track of an album: its position, its title (with a waveform while it plays) and its
// duration. Hover tints the row; a click plays the track, or pauses and resumes the current one.
Item {
    id: row
    required property int index
    required property string numberText
    required property string title
    required property string durationText
    required property bool isCurrent
    required property var song
    property var theme
    property SongRowsModel rows

    readonly property bool hovered: hover.hovered
    objectName: "trackRow_" + index
    height: 8 + Math.max(numberLabel.implicitHeight, titleLabel.implicitHeight) + 8

    Rectangle {
        anchors.fill: parent
        color: row.hovered ? row.theme.listRowHoverBackground : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }

    Row {
        anchors { fill: parent; leftMargin: 20; rightMargin: 20; topMargin: 8; bottomMargin: 8 }
        spacing: 16

        Text {
            id: numberLabel
            objectName: "trackNumber"
            width: 40
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.numberText
            font.pixelSize: 14
            font.weight: Font.Medium
            color: row.isCurrent ? row.theme.accentTextColor : row.theme.secondaryTextColor
        }
        Row {
            width: parent.width - 40 - 60 - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SystemImage {
                id: waveform
                objectName: "waveform"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.isCurrent && row.rows.playing
                name: "waveform"
                color: row.theme.accentColor
                pointSize: 12
            }
            Text {
                id: titleLabel
                objectName: "trackTitle"
                width: parent.width - (waveform.visible ? waveform.width + parent.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                color: row.isCurrent ? row.theme.accentTextColor : row.theme.primaryTextColor
            }
        }
        Text {
            objectName: "trackDuration"
            width: 60
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.durationText
            font.pixelSize: 14
            color: row.theme.secondaryTextColor
        }
    }

    HoverHandler { id: hover }
    // A mouse area, not a tap handler, so the click stops here and a double click on a row never
    // reaches the panel's backdrop.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: row.rows.handleTap(row.index)
    }
    SongContextMenu { song: row.song }
}
