# The statistics screen's views and their controller (paths relative to src/ui).
set(QUAVERMILL_STATISTICS_QML_FILES
  statistics/StatisticsView.qml
  statistics/StatisticsCardView.qml
  statistics/DailyListeningRecordsView.qml
  statistics/DailyRecordRow.qml
  statistics/DailySongCard.qml
  statistics/AlbumCoverThumbnail.qml
  statistics/AlbumCoverImage.qml
  statistics/SongRankingView.qml
  statistics/SongRankingRow.qml
  statistics/RankBadge.qml
  statistics/StatisticsCalendarView.qml
  statistics/CalendarDayCell.qml
)

set(QUAVERMILL_STATISTICS_SOURCES
  statistics/StatisticsScreenController.cpp statistics/StatisticsScreenController.h
)

# The screen's icons join the main window's icon folder (see statistics_icons.qrc).
qt_add_resources(QUAVERMILL_STATISTICS_SOURCES statistics/icons/statistics_icons.qrc)
