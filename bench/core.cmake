# Core services: the playback-log tail and string lookups.
quavermill_add_benchmark(bench_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_core.cpp LIBS quavermill_core)
