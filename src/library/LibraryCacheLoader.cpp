/*
 * Wraps a LibraryCache with console reporting. load first tidies an interrupted save, then reads
 * the songs only when the cache info names the requested folder, and it clears the cache when the
 * read or the validation fails. save and clear run the optional callback only after they succeed,
 * so listeners hear of a change once the files on disk have moved. compare pairs a rescan with the
 * published list by exact path. The last-scan-time pair clears the stored time and later puts it
 * back, unless a newer value was written in between.
 */
#include "LibraryCacheLoader.h"

#include "Console.h"
#include "UnicodeText.h"
#include "UserDefaults.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
// The user default that holds the last scan time; a missing key reads as 0.0, and any value of 0
// or below counts as no time at all.
const QString lastScanTimeKey = QStringLiteral("LastScanTime");

QString songCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" 首歌曲");
}
} // namespace

LibraryCacheLoader::LibraryCacheLoader(std::function<void()> onCacheChanged)
    : m_onCacheChanged(std::move(onCacheChanged))
{
}

// The constructor's default is an empty std::function, so the callback is tested before it is
// called.
void LibraryCacheLoader::announceChange() const
{
    if (m_onCacheChanged)
        m_onCacheChanged();
}

std::optional<QList<Song>> LibraryCacheLoader::load(const std::optional<QString> &folder) const
{
    const LibraryCache cache;
    // A save killed part-way must not leave its files behind, nor a list without its description.
    cache.cleanUpInterruptedSave();
    if (!cache.libraryExists()) {
        Console::printLine(QStringLiteral("缓存文件不存在，跳过缓存加载"));
        return std::nullopt;
    }
    // A cache of another folder is left for that folder; the full scan that follows replaces it.
    const auto info = loadInfo();
    // A missing folder also skips the cache, since there is then no path to compare the stored
    // folder path with.
    if (!info || !folder || !LibraryCache::samePath(info->folderPath, *folder)) {
        Console::printLine(QStringLiteral("缓存信息不匹配当前文件夹，跳过缓存加载"));
        return std::nullopt;
    }
    const auto read = cache.readSongs();
    if (!read.ok()) {
        Console::printLine(QStringLiteral("加载缓存失败: ") + read.error);
        // The result of clear is ignored here because the load fails either way, and clear prints
        // its own error line.
        clear();
        return std::nullopt;
    }
    if (!LibraryCache::passesValidation(read.value)) {
        Console::printLine(QStringLiteral("缓存文件验证失败，大部分文件不存在"));
        clear();
        return std::nullopt;
    }
    Console::printLine(QStringLiteral("从缓存加载了 ") + songCountText(read.value.size()));
    return read.value;
}

std::optional<CacheInfo> LibraryCacheLoader::loadInfo() const
{
    // Only a Failed status prints a line; any other status that is not ok returns nothing without
    // output.
    const auto read = LibraryCache().readInfo();
    if (read.status == LibraryCache::ReadStatus::Failed)
        Console::printLine(QStringLiteral("加载缓存信息失败: ") + read.error);
    if (!read.ok())
        return std::nullopt;
    return read.value;
}

bool LibraryCacheLoader::clear() const
{
    const auto result = LibraryCache().clear();
    if (result.removedLibrary)
        Console::printLine(QStringLiteral("已清理歌曲缓存文件"));
    if (result.removedInfo)
        Console::printLine(QStringLiteral("已清理缓存信息文件"));
    // An error makes the result false and suppresses the callback, even if one of the two files
    // was already removed and reported above.
    if (!result.error.isEmpty()) {
        Console::printLine(QStringLiteral("清理缓存失败: ") + result.error);
        return false;
    }
    announceChange();
    return true;
}

bool LibraryCacheLoader::save(const QList<Song> &songs, const std::optional<QString> &folder) const
{
    // The cache info has to carry a folder for load to match later, so without one nothing is
    // written.
    if (!folder) {
        Console::printLine(QStringLiteral("没有文件夹路径，跳过缓存保存"));
        return false;
    }
    QString error;
    if (!LibraryCache().save(songs, *folder, &error)) {
        Console::printLine(QStringLiteral("保存缓存失败: ") + error);
        return false;
    }
    Console::printLine(QStringLiteral("已缓存 ") + songCountText(songs.size()) + QStringLiteral("到本地"));
    announceChange();
    return true;
}

LibraryCacheLoader::RescanDifference LibraryCacheLoader::compare(const QList<Song> &published,
                                                                const QList<Song> &scanned)
{
    // Same when each scanned song takes a published song of its exact path (a player opens the
    // path as stored) and stored record, and none is left over. A match is used up, so the pairing
    // is one to one.
    QHash<QString, qsizetype> publishedByPath;
    publishedByPath.reserve(published.size());
    // QHash::insert replaces an existing entry, so a path that appears twice in published keeps
    // only its last index. For published [A(p), B(p)], the first scanned song at p can pair only
    // with B, and a second scanned song at p then finds no entry, so the lists count as different.
    for (qsizetype i = 0; i < published.size(); ++i)
        publishedByPath.insert(published.at(i).filePath(), i);
    // Unequal sizes mean different lists at once; otherwise the loop stops at the first scanned
    // song without a matching pair.
    bool same = published.size() == scanned.size();
    for (qsizetype i = 0; same && i < scanned.size(); ++i) {
        const Song &song = scanned.at(i);
        const auto match = publishedByPath.find(song.filePath());
        same = match != publishedByPath.end() && published.at(*match).hasSameFields(song);
        if (same)
            publishedByPath.erase(match);
    }
    if (same)
        return {};

    // This count uses canonical forms, not exact paths. A path that differs only in Unicode
    // normalization is therefore not counted as new, yet it still makes the lists differ above.
    // For example, 3 published songs and 4 scanned songs with one unknown path give {1, true}.
    QSet<QString> knownPaths;
    knownPaths.reserve(published.size());
    for (const Song &song : published)
        knownPaths.insert(UnicodeText::canonicalForm(song.filePath()));
    const qsizetype newSongs = std::count_if(scanned.cbegin(), scanned.cend(), [&knownPaths](const Song &song) {
        return !knownPaths.contains(UnicodeText::canonicalForm(song.filePath()));
    });
    return {newSongs, true};
}

std::optional<double> LibraryCacheLoader::takeLastScanTime()
{
    // The stored value is overwritten with 0 rather than removed. restoreLastScanTime can then
    // tell its own cleared value from a missing key or from a newer time.
    const double previous = UserDefaults::value(lastScanTimeKey, 0.0).toDouble();
    UserDefaults::setValue(lastScanTimeKey, 0);
    return previous > 0 ? std::optional<double>(previous) : std::nullopt;
}

void LibraryCacheLoader::restoreLastScanTime(const std::optional<double> &remembered)
{
    // Only over our own 0: a scan that completed meanwhile has stored a newer time.
    const bool stillCleared = UserDefaults::contains(lastScanTimeKey) && UserDefaults::value(lastScanTimeKey).toDouble() == 0;
    // With nothing remembered there was no earlier time to bring back, so the 0 stays.
    if (remembered && stillCleared)
        UserDefaults::setValue(lastScanTimeKey, *remembered);
}
