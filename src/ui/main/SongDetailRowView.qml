import QtQuick
import Quavermill.Ui

// One song: thumbnail and title, artist, album and duration columns. Hover changes the
// background; a click plays the song, or pauses and resumes it when it is the current one.
Item {
    id: row
    required property int index
    required property string title
    required property string artist
    required property string album
    required property string durationText
    required property string coverImagePath
    required property bool isCurrent
    required property var song
    property var theme
    property SongRowsModel rows

    readonly property bool hovered: hover.hovered
    objectName: "songRow_" + index
    height: 38

    Rectangle {
        anchors.fill: parent
        color: row.hovered ? row.theme.listRowHoverBackground : row.theme.listRowBackground
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }

    Row {
        id: columns
        anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 4; bottomMargin: 4 }
        spacing: 8
        // The title column takes what the fixed columns leave, at least 200.
        readonly property real titleWidth: Math.max(200, width - 150 - 150 - 80 - 3 * spacing)

        Row {
            width: columns.titleWidth
            height: parent.height
            spacing: 8
            SongThumbnail {
                anchors.verticalCenter: parent.verticalCenter
                theme: row.theme
                coverImagePath: row.coverImagePath
                hovered: row.hovered
                maskIcon: row.rows.maskIcon(row.isCurrent, row.rows.playing)
                showsNowPlayingMark: row.rows.showsNowPlayingMark(row.isCurrent, row.rows.playing, row.hovered)
            }
            Text {
                objectName: "rowTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 38
                text: row.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: row.isCurrent ? row.theme.accentTextColor : row.theme.primaryTextColor
            }
        }
        Text {
            width: 150
            anchors.verticalCenter: parent.verticalCenter
            text: row.artist
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: row.theme.secondaryTextColor
        }
        Text {
            width: 150
            anchors.verticalCenter: parent.verticalCenter
            text: row.album
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: row.theme.secondaryTextColor
        }
        Text {
            width: 80
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.durationText
            font.pixelSize: 13
            color: row.theme.secondaryTextColor
        }
    }

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: row.rows.handleTap(row.index)
    }
    SongContextMenu { song: row.song }
}
