pragma ComponentBehavior: Bound

import QtQuick
import Quavermill.Ui

// The most-completed songs, best first, under a trophy heading in a rounded panel.
Item {
    id: panel
    property SongRankingModel songs
    property var theme
    property string title
    implicitHeight: column.implicitHeight + 48

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: ThemeTint.of(panel.theme.cardBackground, 0.4)
        border.width: 1
        border.color: ThemeTint.of(panel.theme.accentColor, 0.1)
    }
    Column {
        id: column
        x: 24
        y: 24
        width: panel.width - 48
        spacing: 20
        Row {
            leftPadding: 4
            rightPadding: 4
            spacing: 8
            SystemImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "trophy.fill"
                color: panel.theme.accentColor
                pointSize: 19
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: panel.title
                font.pixelSize: 19
                font.bold: true
                color: panel.theme.primaryTextColor
            }
        }
        Column {
            id: rows
            width: parent.width
            spacing: 12
            Repeater {
                model: panel.songs
                delegate: SongRankingRow {
                    width: rows.width
                    theme: panel.theme
                }
            }
        }
    }
}
