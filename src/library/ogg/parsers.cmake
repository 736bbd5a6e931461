# Ogg page reader, duration scan and comment-packet reader. Qt Core and the console only, so the
# fuzz build can compile them on their own.
set(QUAVERMILL_OGG_PARSER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OggStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OggStream.h
  ${CMAKE_CURRENT_LIST_DIR}/OggPageReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OggPageReader.h
  ${CMAKE_CURRENT_LIST_DIR}/OggVorbisDuration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OggVorbisDuration.h
  ${CMAKE_CURRENT_LIST_DIR}/OggVorbisComments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OggVorbisComments.h
)
