pragma ComponentBehavior: Bound

import QtQuick
import Quavermill.Ui

// The last seven days, today first, under their heading in a rounded panel.
Column {
    id: panel
    property DailyRecordsModel records
    property var theme
    property string title
    property string noRecordsText
    spacing: 16

    Row {
        leftPadding: 8
        rightPadding: 8
        spacing: 8
        SystemImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "calendar.badge.clock"
            color: panel.theme.accentColor
            pointSize: 17
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: panel.title
            font.pixelSize: 17
            font.bold: true
            color: panel.theme.primaryTextColor
        }
    }
    Item {
        width: panel.width
        height: list.implicitHeight + 40
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: ThemeTint.of(panel.theme.cardBackground, 0.4)
            border.width: 1
            border.color: ThemeTint.of(panel.theme.accentColor, 0.1)
        }
        Column {
            id: list
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 12
            Repeater {
                model: panel.records
                delegate: DailyRecordRow {
                    width: list.width
                    theme: panel.theme
                    noRecordsText: panel.noRecordsText
                }
            }
        }
    }
}
