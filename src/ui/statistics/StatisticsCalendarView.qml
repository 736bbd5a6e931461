pragma ComponentBehavior: Bound

import QtQuick
import Quavermill.Ui

// The month calendar: the month's title with buttons to the previous and the next month, the
// weekday titles and six weeks of day cells.
Item {
    id: calendar
    property StatisticsScreenController controller
    property var theme
    readonly property real cellWidth: Math.max(10, (stack.width - 6 * 10) / 7)
    implicitHeight: stack.implicitHeight + 40

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: ThemeTint.of(calendar.theme.cardBackground, 0.4)
        border.width: 1
        border.color: ThemeTint.of(calendar.theme.accentColor, 0.1)
    }

    component MonthButton: Rectangle {
        id: button
        property string icon
        property var theme
        signal clicked()
        width: 32
        height: 32
        radius: 16
        color: ThemeTint.of(button.theme.cardBackground, 0.5)
        SystemImage {
            anchors.centerIn: parent
            name: button.icon
            color: button.theme.primaryTextColor
            pointSize: 12
        }
        MouseArea {
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    // A change of month fades the new days in.
    Connections {
        target: calendar.controller
        function onMonthTitleChanged() { monthFade.restart() }
    }
    NumberAnimation {
        id: monthFade
        target: dayGrid
        property: "opacity"
        from: 0.3
        to: 1
        duration: 250
        easing.type: Easing.InOutQuad
    }

    Column {
        id: stack
        x: 20
        y: 20
        width: calendar.width - 40
        spacing: 20

        Item {
            width: stack.width
            height: 32
            Text {
                objectName: "monthTitle"
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                text: calendar.controller ? calendar.controller.monthTitle : ""
                font.pixelSize: 18
                font.bold: true
                color: calendar.theme.primaryTextColor
            }
            Row {
                anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                spacing: 4
                MonthButton {
                    objectName: "previousMonthButton"
                    icon: "chevron.left"
                    theme: calendar.theme
                    onClicked: calendar.controller.previousMonth()
                }
                MonthButton {
                    objectName: "nextMonthButton"
                    icon: "chevron.right"
                    theme: calendar.theme
                    onClicked: calendar.controller.nextMonth()
                }
            }
        }

        Column {
            width: stack.width
            spacing: 12
            Grid {
                objectName: "weekdayHeader"
                columns: 7
                columnSpacing: 10
                rowSpacing: 10
                Repeater {
                    model: calendar.controller ? calendar.controller.weekdayTitles : []
                    delegate: Text {
                        required property string modelData
                        width: calendar.cellWidth
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: ThemeTint.of(calendar.theme.primaryTextColor, 0.5)
                    }
                }
            }
            Grid {
                id: dayGrid
                objectName: "dayGrid"
                columns: 7
                columnSpacing: 10
                rowSpacing: 10
                Repeater {
                    model: calendar.controller ? calendar.controller.calendarDays : null
                    delegate: CalendarDayCell {
                        width: calendar.cellWidth
                        height: calendar.cellWidth
                        theme: calendar.theme
                    }
                }
            }
        }
    }
}
