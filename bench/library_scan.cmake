# The music library: a full scan of a generated 2,000-file library against a plain loop of TagLib reads.
quavermill_add_benchmark(bench_library_scan SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_library_scan.cpp
  LIBS quavermill_library quavermill_audiofixtures PkgConfig::TAGLIB Qt6::Gui)
