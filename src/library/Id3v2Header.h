#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The ID3v2 tag that may lead a stream of raw audio frames (MP3, raw ADTS AAC).
namespace Id3v2Header {

constexpr qint64 headerSize = 10;

// The length of an ID3v2 tag at the start of the bytes (header, syncsafe body size, optional
// footer), or 0 when they do not start with one. Needs the first headerSize bytes.
qint64 tagLength(QByteArrayView head);

} // namespace Id3v2Header
