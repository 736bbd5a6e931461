#pragma once

#include "LibraryCache.h"
#include "Song.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Reads, checks and writes the library cache for the library manager, and compares a rescan with
// the published list. Prints the cache's console lines; publishing and scanning stay with the
// manager.
class LibraryCacheLoader
{
public:
    // `onCacheChanged` runs after the cache was written or cleared.
    explicit LibraryCacheLoader(std::function<void()> onCacheChanged = {});

    // The cached songs when the cache describes `folder` and at least half of its first ten files
    // still exist. An unreadable or mostly stale cache is deleted; one made for another folder is
    // kept.
    std::optional<QList<Song>> load(const std::optional<QString> &folder) const;
    std::optional<CacheInfo> loadInfo() const;
    // True when the cache changed (something was removed and nothing failed).
    bool clear() const;
    // Writes both documents for songs scanned in `folder`. True when they were written.
    bool save(const QList<Song> &songs, const std::optional<QString> &folder) const;

    // How a rescan's complete result stands to the published list.
    struct RescanDifference
    {
        // Scanned songs whose path the published list lacks (canonically equivalent paths match).
        qsizetype newSongs = 0;
        // A file added or gone, or a song whose stored record (tags, length, cover, path spelling)
        // is not the published one: the result is the library to publish and cache.
        bool differs = false;
    };
    // Linear in the songs; ids and order do not count.
    static RescanDifference compare(const QList<Song> &published, const QList<Song> &scanned);

    // A forced refresh clears the last scan time; when it fails the time it cleared comes back.
    static std::optional<double> takeLastScanTime();
    static void restoreLastScanTime(const std::optional<double> &remembered);

private:
    void announceChange() const;

    std::function<void()> m_onCacheChanged;
};
