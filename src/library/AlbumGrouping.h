#pragma once

#include "Song.h"

#include <QList>

namespace AlbumGrouping {
// Groups songs by album and artist joined with "-" (as text up to canonical equivalence), tracks
// in track-number order, albums in title order; the first song of a group gives its cover.
QList<Album> groupSongs(const QList<Song> &songs);
// The key two songs (or an album before and after a regrouping) share when they are one album.
QString groupKey(const QString &album, const QString &artist);
} // namespace AlbumGrouping
