#pragma once

#include "VorbisCommentList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

// Vorbis comment packets in an Ogg file (type 3, "vorbis", then a comment list) and the cover
// picture that a "METADATA_BLOCK_PICTURE=" comment carries as base64 of a FLAC PICTURE body.
// Packets are not reassembled: only the page on which a comment packet begins is read.
namespace OggVorbisComments {

// Comments of the first comment packet. `comments` is none when the file holds no comment
// packet or its list does not parse; `error` is set (and `comments` none) when the file cannot
// be opened, is not an Ogg stream or fails to read.
struct Result
{
    std::optional<VorbisCommentMap> comments;
    QString error;
};

Result extractOGGVorbisComments(const QString &path);
Result extractOGGVorbisComments(QIODevice &file);

// The first picture found in the comment packets of the file, or none. Silent except for a
// read error, which is printed.
std::optional<QByteArray> extractOGGCover(const QString &path);
std::optional<QByteArray> extractOGGCover(QIODevice &file);

// The picture of the first "METADATA_BLOCK_PICTURE=" comment that decodes as base64 (a comment
// that does not is passed over), parsed as a PICTURE body; none otherwise.
std::optional<QByteArray> extractPictureFromComments(QByteArrayView list);

// Parse of an Ogg comment list: unlike the FLAC parse, a list of 8 bytes gives an empty map.
std::optional<VorbisCommentMap> parseOGGVorbisComments(QByteArrayView list);

} // namespace OggVorbisComments
