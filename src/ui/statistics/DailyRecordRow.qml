pragma ComponentBehavior: Bound

import QtQuick
import Quavermill.Ui

// One day: its date (marked today or yesterday) and a sideways strip of the songs heard that
// day, or a short note when there were none.
Column {
    id: row
    required property string dateLabel
    required property SongRankingModel songs
    required property bool hasSongs
    property var theme
    property string noRecordsText
    spacing: 12

    Text {
        objectName: "dailyDateLabel"
        text: row.dateLabel
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: ThemeTint.of(row.theme.primaryTextColor, 0.7)
    }
    Flickable {
        objectName: "dailySongStrip"
        visible: row.hasSongs
        width: row.width
        height: strip.height
        contentWidth: strip.width
        contentHeight: strip.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: strip
            spacing: 12
            Repeater {
                model: row.hasSongs ? row.songs : null
                delegate: DailySongCard {
                    theme: row.theme
                }
            }
        }
    }
    Row {
        objectName: "dailyNoRecords"
        visible: !row.hasSongs
        topPadding: 8
        bottomPadding: 8
        spacing: 8
        SystemImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "music.note.slash"
            color: ThemeTint.of(row.theme.primaryTextColor, 0.3)
            pointSize: 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.noRecordsText
            font.pixelSize: 13
            color: ThemeTint.of(row.theme.primaryTextColor, 0.5)
        }
    }
}
