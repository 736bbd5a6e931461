#pragma once

#include "Song.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct CacheInfo;

// The bytes of the two library cache documents: compact JSON with the keys in their documented
// order, read back strictly.
namespace LibraryCacheJson {

// The "library.json" array; fails, filling *error, on a duration that JSON cannot hold.
std::optional<QByteArray> encodeSongs(const QList<Song> &songs, QString *error);
// The "cache_info.json" object.
QByteArray encodeInfo(const CacheInfo &info);

// Every entry of a "library.json" array in document order, each as a song with a new id; nothing
// (with the reason in *error) when the bytes are not such an array or any entry lacks a key or
// holds a value of the wrong type.
std::optional<QList<Song>> decodeSongs(const QByteArray &bytes, QString *error);

} // namespace LibraryCacheJson
