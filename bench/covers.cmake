# The memory of covers of 1000 to 6000 pixels square: a song playing with its cover in the player
# bar and the lyrics panel, the album grid scrolled through 200 albums, and the scan that stores them.
quavermill_add_benchmark(bench_covers SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_covers.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h
  LIBS quavermill_ui quavermill_audiofixtures)
