#pragma once

#include "LibraryCache.h"
#include "Song.h"

#include <QList>
#include <QSet>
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
    // Lays the songs over the cached list by file path and saves the result; entries of files
    // that have gone stay.
    bool updateIncrementally(const QList<Song> &songs, const std::optional<QString> &folder) const;

    // The published paths, as canonically equivalent text, for counting what a rescan adds.
    static QSet<QString> knownPaths(const QList<Song> &songs);
    static qsizetype countNewSongs(const QList<Song> &songs, const QSet<QString> &knownPaths);

    // A forced refresh clears the last scan time; when it fails the time it cleared comes back.
    static std::optional<double> takeLastScanTime();
    static void restoreLastScanTime(const std::optional<double> &remembered);

private:
    void announceChange() const;

    std::function<void()> m_onCacheChanged;
};
