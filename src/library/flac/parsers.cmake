# FLAC metadata-block parsers and the comment text rules. Qt Core and the console only, so the
# fuzz build can compile them on their own.
set(QUAVERMILL_FLAC_PARSER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CommentText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommentText.h
  ${CMAKE_CURRENT_LIST_DIR}/VorbisCommentList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VorbisCommentList.h
  ${CMAKE_CURRENT_LIST_DIR}/FlacPictureBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlacPictureBlock.h
  ${CMAKE_CURRENT_LIST_DIR}/FlacMetadataBlocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlacMetadataBlocks.h
)
