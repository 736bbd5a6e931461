# The lyrics panel opened on lyric files of 200, 2,000 and 20,000 lines in a real QQuickView, and
# the read and parse of those files alone, in UTF-8 and in GBK.
quavermill_add_benchmark(bench_lyrics SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_lyrics.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchPlayer.h ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/BenchViews.h ${CMAKE_CURRENT_LIST_DIR}/SilentPlayback.h
  LIBS quavermill_ui quavermill_uiplugin quavermill_playback quavermill_statistics Qt6::Quick)
