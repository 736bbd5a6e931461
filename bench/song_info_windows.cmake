# The memory of the song-information windows: per window with 1, 10 and 30 open, and what 50
# windows opened and closed leave behind.
quavermill_add_benchmark(bench_song_info_windows
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_song_info_windows.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h
  LIBS quavermill_app quavermill_ui quavermill_uiplugin Qt6::Quick)
