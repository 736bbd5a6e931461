# The music library: the full scan of generated libraries of 200, 2,000 and 20,000 files against
# a plain loop of the same tag reads, cover encodes and cache write.
quavermill_add_benchmark(bench_library_scan SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_library_scan.cpp
  LIBS quavermill_library quavermill_audiofixtures PkgConfig::TAGLIB Qt6::Gui)
