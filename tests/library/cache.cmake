# The library cache documents, and DataManager's automatic load, rescan and forced refresh.
quavermill_add_test(tst_librarycache
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_librarycache.cpp
  LIBS quavermill_library)
quavermill_add_test(tst_autoload
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_autoload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MountedDrive.cpp ${CMAKE_CURRENT_LIST_DIR}/MountedDrive.h
  LIBS quavermill_library quavermill_audiofixtures)
