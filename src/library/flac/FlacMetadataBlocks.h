#pragma once

#include "VorbisCommentList.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

// Walks over the metadata blocks of a FLAC file: "fLaC", then blocks of a 4-byte header (last-block
// flag, 7-bit type, 24-bit big-endian body length) and a body, up to the block flagged last.
// Only the wanted bodies are read; every other block is passed by a seek, so audio is never read.
// A short read counts as the end of the file; a read or seek error ends the walk the same way.
namespace FlacMetadataBlocks {

// The picture data of the first PICTURE block that parses; a damaged one does not end the walk.
// Prints a line when the file cannot be opened or lacks the "fLaC" marker.
std::optional<QByteArray> extractFLACCover(const QString &path);
std::optional<QByteArray> extractFLACCover(QIODevice &file);

// The comment map of the first VORBIS_COMMENT block (none when that block does not parse).
// The marker is not tested: the walk starts at offset 4.
std::optional<VorbisCommentMap> readFLACVorbisComments(const QString &path);
std::optional<VorbisCommentMap> readFLACVorbisComments(QIODevice &file);

} // namespace FlacMetadataBlocks
