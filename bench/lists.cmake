# The lists at 200, 2,000 and 20,000 songs: the click on a song row, the restore of the last
# song, a reset of the songs model and the cached start into the published model.
quavermill_add_benchmark(bench_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_lists.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchPlayer.h ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/SilentPlayback.h
  LIBS quavermill_ui quavermill_playback quavermill_library quavermill_statistics)
