# Playback: the process's resident memory after 200 and 2,000 song changes through the real
# player (GStreamer with a fakesink), which must stay flat.
quavermill_add_benchmark(bench_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_playback.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchPlayer.h ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h
  LIBS quavermill_playback quavermill_audiofixtures)
