# The library cache: loading a large library.json into the published list, and start-up to the first list.
quavermill_add_benchmark(bench_library_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_library_cache.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h
  LIBS quavermill_library)
