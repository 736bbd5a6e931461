/*
 * Songs are bucketed by groupKey in the order each key first appears. Each bucket is then sorted
 * by track number and turned into an Album, and the albums are sorted by title.
 */
#include "AlbumGrouping.h"

#include "UnicodeText.h"

#include <QHash>

#include <algorithm>

QString AlbumGrouping::groupKey(const QString &album, const QString &artist)
{
    return UnicodeText::canonicalForm(album + QLatin1Char('-') + artist);
}

QList<Album> AlbumGrouping::groupSongs(const QList<Song> &songs)
{
    QList<QList<Song>> groups;
    // Maps a key to its index in groups, which keeps first-appearance order.
    QHash<QString, qsizetype> groupOfKey;
    for (const Song &song : songs) {
        const QString key = groupKey(song.album(), song.artist());
        const auto found = groupOfKey.constFind(key);
        if (found == groupOfKey.constEnd()) {
            groupOfKey.insert(key, groups.size());
            groups.append({song});
        } else {
            groups[*found].append(song);
        }
    }

    QList<Album> albums;
    albums.reserve(groups.size());
    for (QList<Song> &group : groups) {
        // Copied before sorting, so title, artist and cover come from the first song in input
        // order, not the lowest track.
        const Song first = group.first();
        std::stable_sort(group.begin(), group.end(),
                         [](const Song &a, const Song &b) { return a.trackNumber() < b.trackNumber(); });
        const QString cover = first.coverImagePath().isEmpty() ? Song::defaultCover : first.coverImagePath();
        albums.append(Album(first.album(), first.artist(), cover, group));
    }
    // Stable, so albums with equal titles keep first-appearance order.
    std::stable_sort(albums.begin(), albums.end(), [](const Album &a, const Album &b) {
        return UnicodeText::compareScalarValues(a.title(), b.title()) < 0;
    });
    return albums;
}
