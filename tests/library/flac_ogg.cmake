# Tests of the library's own FLAC and Ogg Vorbis readers (included by tests/library/CMakeLists.txt).
# Fixtures are built byte by byte in the tests or made by sox, flac, metaflac, oggenc and
# vorbiscomment into temporary folders.
foreach(name tst_flacmetadatablocks tst_flactagreader tst_oggpages tst_oggtagreader)
  quavermill_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_flacogg_fixtures.h
    LIBS quavermill_library quavermill_audiofixtures Qt6::Gui)
endforeach()
