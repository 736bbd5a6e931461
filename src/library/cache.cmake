# The library cache: its two documents.
target_sources(quavermill_library PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCache.h
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCacheJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCacheJson.h
)

# "library.json" is read through simdjson's on-demand parser.
find_package(simdjson REQUIRED)
target_link_libraries(quavermill_library PRIVATE simdjson::simdjson)
