# The library's own Ogg Vorbis tag reader (included by src/library/CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/parsers.cmake)
target_sources(quavermill_library PRIVATE
  ${QUAVERMILL_OGG_PARSER_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/OggTagReader.cpp
)
target_include_directories(quavermill_library PUBLIC ${CMAKE_CURRENT_LIST_DIR})
