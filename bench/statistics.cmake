# Listening statistics: the screen model's full load and one flush, on 10,000 and 100,000 sessions.
quavermill_add_benchmark(bench_statistics SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_statistics.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h
  LIBS quavermill_statistics)
