# Core services: the playback-log tail and string lookups.
quavermill_add_benchmark(bench_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_core.cpp LIBS quavermill_core)
# The log viewer's read and layout of the logs that used to block its window.
quavermill_add_benchmark(bench_playback_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_playback_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h LIBS quavermill_core)
