# The library's own FLAC tag reader (included by src/library/CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/parsers.cmake)
target_sources(quavermill_library PRIVATE
  ${QUAVERMILL_FLAC_PARSER_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/FileTagValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileTagValues.h
  ${CMAKE_CURRENT_LIST_DIR}/FlacTagReader.cpp
)
target_include_directories(quavermill_library PUBLIC ${CMAKE_CURRENT_LIST_DIR})
