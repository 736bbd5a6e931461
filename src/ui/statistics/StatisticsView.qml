import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quavermill.Ui

// The statistics tab: a heading, today's and the all-time figures, the last seven days, the
// month calendar of each day's favourite and the top-ten ranking, on one scrolling page. The
// screen makes its own controller (and view model) and reloads each time it comes into view.
Item {
    id: root
    objectName: "statisticsView"
    property var theme: Services.themeManager.currentTheme
    readonly property alias controller: controller

    StatisticsScreenController {
        id: controller
        localization: Services.localization
    }

    // The controller's view model loads once when it is made; each appearance reloads.
    onVisibleChanged: if (visible) controller.loadData()

    Flickable {
        id: page
        objectName: "statisticsPage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: sections.implicitHeight + 24 + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: sections
            x: 24
            y: 24
            width: page.width - 48
            spacing: 32

            // Heading.
            Column {
                leftPadding: 8
                rightPadding: 8
                spacing: 4
                Text {
                    objectName: "statisticsTitle"
                    text: controller.title
                    font.pixelSize: 32
                    font.bold: true
                    color: root.theme.primaryTextColor
                }
                Text {
                    text: controller.subtitle
                    font.pixelSize: 13
                    color: ThemeTint.of(root.theme.primaryTextColor, 0.6)
                }
            }

            // Today's cards, then the all-time cards once the all-time row is known.
            Column {
                width: sections.width
                spacing: 16
                RowLayout {
                    width: parent.width
                    spacing: 16
                    StatisticsCardView {
                        objectName: "todayDurationCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: controller.todayDurationTitle
                        value: controller.todayDurationText
                        icon: "clock"
                        theme: root.theme
                    }
                    StatisticsCardView {
                        objectName: "todayPlayCountCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: controller.todayPlayCountTitle
                        value: controller.todayPlayCountText
                        icon: "music.note"
                        theme: root.theme
                    }
                    StatisticsCardView {
                        objectName: "todayCompletedCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: controller.todayCompletedTitle
                        value: controller.todayCompletedText
                        icon: "checkmark.circle"
                        theme: root.theme
                    }
                }
                RowLayout {
                    objectName: "totalCardsRow"
                    visible: controller.hasTotals
                    width: parent.width
                    spacing: 16
                    StatisticsCardView {
                        objectName: "totalDurationCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: controller.totalDurationTitle
                        value: controller.totalDurationText
                        icon: "clock.fill"
                        theme: root.theme
                    }
                    StatisticsCardView {
                        objectName: "totalPlayCountCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: controller.totalPlayCountTitle
                        value: controller.totalPlayCountText
                        icon: "music.note.list"
                        theme: root.theme
                    }
                    StatisticsCardView {
                        objectName: "totalCompletedCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: controller.totalCompletedTitle
                        value: controller.totalCompletedText
                        icon: "checkmark.circle.fill"
                        theme: root.theme
                    }
                }
            }

            DailyListeningRecordsView {
                objectName: "dailyRecordsPanel"
                visible: controller.showsDailyRecords
                width: sections.width
                records: controller.dailyRecords
                theme: root.theme
                title: controller.dailyRecordsTitle
                noRecordsText: controller.noRecordsText
            }

            // Monthly favourites.
            Column {
                width: sections.width
                spacing: 16
                Row {
                    leftPadding: 8
                    rightPadding: 8
                    spacing: 8
                    SystemImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "calendar"
                        color: root.theme.accentColor
                        pointSize: 17
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: controller.monthlyFavoriteTitle
                        font.pixelSize: 17
                        font.bold: true
                        color: root.theme.primaryTextColor
                    }
                }
                StatisticsCalendarView {
                    objectName: "statisticsCalendar"
                    width: parent.width
                    controller: controller
                    theme: root.theme
                }
            }

            SongRankingView {
                objectName: "rankingPanel"
                visible: controller.showsRanking
                width: sections.width
                songs: controller.ranking
                theme: root.theme
                title: controller.popularSongsTitle
            }
        }
    }
}
