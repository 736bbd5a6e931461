// DataManager's library cache, the automatic load at start-up with its rescan, and the forced
// refresh.

#include "DataManager.h"

#include "Console.h"
#include "LibraryCache.h"
#include "UnicodeText.h"
#include "UserDefaults.h"

#include <QSet>

#include <algorithm>

namespace {
// The user-defaults key for the last scan time; forceRefresh writes 0 under it and, when its scan
// fails, may put the earlier value back.
const QString lastScanTimeKey = QStringLiteral("LastScanTime");
// How long, in milliseconds, a finished rescan keeps its completed status before
// scheduleStatusReset returns it to idle.
constexpr int rescanResetDelayMs = 2000;

// Paths compare as canonically equivalent text.
QSet<QString> pathSet(const QList<Song> &songs)
{
    // The set is built once so countUnknown can look up each scanned path cheaply, and canonically
    // equivalent spellings become one entry.
    QSet<QString> paths;
    paths.reserve(songs.size());
    for (const Song &song : songs)
        paths.insert(UnicodeText::canonicalForm(song.filePath()));
    return paths;
}

// Counts scanned songs whose canonical path was not known. With known {a, b} and a scan of {a, b,
// c} the count is 1; a scan of {a} gives 0, because songs that are gone are not counted.
qsizetype countUnknown(const QList<Song> &songs, const QSet<QString> &knownPaths)
{
    return std::count_if(songs.cbegin(), songs.cend(), [&knownPaths](const Song &song) {
        return !knownPaths.contains(UnicodeText::canonicalForm(song.filePath()));
    });
}

QString songCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" 首歌曲");
}
} // namespace

// ---- the cache documents ----

bool DataManager::loadFromCache()
{
    // Every return below goes through finish, so isLoadingCache is lowered exactly once per call.
    setIsLoadingCache(true);
    const auto finish = [this](bool published) {
        setIsLoadingCache(false);
        return published;
    };

    const LibraryCache cache;
    // A save killed part-way must not leave its files behind, nor a list without its description.
    cache.cleanUpInterruptedSave();
    if (!cache.libraryExists()) {
        Console::printLine(QStringLiteral("缓存文件不存在，跳过缓存加载"));
        return finish(false);
    }
    // A cache of another folder is left for that folder; the full scan that follows replaces it.
    const auto info = loadCacheInfo();
    // loadCacheInfo also yields nothing when the info document cannot be read, which ends here as
    // well.
    if (!info || !m_musicFolderPath || !LibraryCache::samePath(info->folderPath, *m_musicFolderPath)) {
        Console::printLine(QStringLiteral("缓存信息不匹配当前文件夹，跳过缓存加载"));
        return finish(false);
    }
    const auto read = cache.readSongs();
    // An unreadable or invalid list is cleared so the next start does not trip on it;
    // autoScanWithCache then falls back to a full scan.
    if (!read.ok()) {
        Console::printLine(QStringLiteral("加载缓存失败: ") + read.error);
        clearCache();
        return finish(false);
    }
    if (!LibraryCache::passesValidation(read.value)) {
        Console::printLine(QStringLiteral("缓存文件验证失败，大部分文件不存在"));
        clearCache();
        return finish(false);
    }
    // updateLibrary publishes the songs and regroups the albums while isLoadingCache is still
    // true.
    updateLibrary(read.value);
    Console::printLine(QStringLiteral("从缓存加载了 ") + songCountText(read.value.size()));
    return finish(true);
}

std::optional<CacheInfo> DataManager::loadCacheInfo() const
{
    const auto read = LibraryCache().readInfo();
    // Only a Failed read is printed; any other read that is not ok answers nullopt without a
    // message.
    if (read.status == LibraryCache::ReadStatus::Failed)
        Console::printLine(QStringLiteral("加载缓存信息失败: ") + read.error);
    if (!read.ok())
        return std::nullopt;
    return read.value;
}

void DataManager::clearCache()
{
    // Each removed document is printed on its own, but any error returns before libraryChanged,
    // even when some files were already removed.
    const auto result = LibraryCache().clear();
    if (result.removedLibrary)
        Console::printLine(QStringLiteral("已清理歌曲缓存文件"));
    if (result.removedInfo)
        Console::printLine(QStringLiteral("已清理缓存信息文件"));
    if (!result.error.isEmpty()) {
        Console::printLine(QStringLiteral("清理缓存失败: ") + result.error);
        return;
    }
    announceChange();
}

void DataManager::saveToCache(const QList<Song> &songs, const std::optional<QString> &scannedFolder)
{
    // An explicit folder wins, so a scan's result is filed under the folder it scanned even if the
    // chosen folder has changed since.
    const std::optional<QString> folder = scannedFolder ? scannedFolder : m_musicFolderPath;
    if (!folder) {
        Console::printLine(QStringLiteral("没有文件夹路径，跳过缓存保存"));
        return;
    }
    QString error;
    if (!LibraryCache().save(songs, *folder, &error)) {
        Console::printLine(QStringLiteral("保存缓存失败: ") + error);
        return;
    }
    Console::printLine(QStringLiteral("已缓存 ") + songCountText(songs.size()) + QStringLiteral("到本地"));
    announceChange();
}

void DataManager::updateCacheIncrementally(const QList<Song> &songs, const std::optional<QString> &scannedFolder)
{
    const auto read = LibraryCache().readSongs();
    // A failed read saves the scanned songs alone; otherwise LibraryCache::merge combines the
    // cached list with them before the save.
    if (read.status == LibraryCache::ReadStatus::Failed) {
        Console::printLine(QStringLiteral("增量更新缓存失败: ") + read.error);
        saveToCache(songs, scannedFolder);
        return;
    }
    saveToCache(LibraryCache::merge(read.value, songs), scannedFolder);
}

// ---- automatic load and rescan ----

void DataManager::autoScanWithCache(std::function<void()> done)
{
    // finish copies done for the early return and the full-scan callback; the incremental path
    // passes done on instead.
    const auto finish = [done] {
        if (done)
            done();
    };
    if (!m_musicFolderPath) {
        Console::printLine(QStringLiteral("没有设置音乐文件夹路径，跳过自动扫描"));
        return finish();
    }
    Console::printLine(QStringLiteral("开始带缓存的自动扫描音乐文件夹: ") + *m_musicFolderPath);

    // The cached list is published here, before the rescan starts.
    if (loadFromCache()) {
        Console::printLine(QStringLiteral("已从缓存加载歌曲，开始增量扫描..."));
        // From here the rescan owns done and calls it once its scanner reports back.
        incrementalScan(std::move(done));
        return;
    }
    Console::printLine(QStringLiteral("缓存无效或不存在，执行完整扫描..."));
    // A failed full scan is printed and its status set to failed here as well, before done runs.
    performFullScan([this, finish](const std::optional<MusicScanError> &error) {
        if (error) {
            Console::printLine(QStringLiteral("完整扫描失败: ") + error->errorDescription());
            setScanStatus(ScanStatus::failed(*error));
        }
        finish();
    });
}

void DataManager::incrementalScan(std::function<void()> done)
{
    if (!m_musicFolderPath) {
        if (done)
            done();
        return;
    }
    // The folder is copied so the outcome is handled for the folder this scan started with.
    const QString folder = *m_musicFolderPath;
    // beginScan stops a reset scheduled by an earlier scan before the status becomes scanning.
    beginScan();
    setScanStatus(ScanStatus::scanning());
    setCurrentScanningFile(QStringLiteral("检测新文件..."));

    // Known paths come from the list published now, such as the one loadFromCache has just put up.
    QSet<QString> knownPaths = pathSet(loadedSongs());
    const auto onProgress = [this](qint64 processed, qint64 total) {
        setCurrentScanningFile(QStringLiteral("检测新文件... (%1/%2)").arg(processed).arg(total));
    };
    // A superseded outcome skips both branches, but done still runs.
    const auto onFinished = [this, folder, knownPaths = std::move(knownPaths), done](ScanOutcome outcome) {
        // A result for a folder that is no longer chosen belongs neither in the list nor the cache.
        if (!outcome.superseded && outcome.error)
            failIncrementalScan(*outcome.error);
        else if (!outcome.superseded)
            completeIncrementalScan(folder, outcome.songs, countUnknown(outcome.songs, knownPaths));
        if (done)
            done();
    };
    // Progress only rewrites the status text with the counts, for example 12/40.
    runScanner(folder, onProgress, onFinished);
}

void DataManager::completeIncrementalScan(const QString &folderPath, const QList<Song> &songs,
                                          qsizetype newSongCount)
{
    // Only paths unknown before the scan count here, so a scan that only lost songs also takes
    // this branch.
    if (newSongCount == 0) {
        // The published list, its ids and the cache stay exactly as they were.
        setCurrentScanningFile(QStringLiteral("没有发现新文件"));
    } else {
        const QString found = QStringLiteral("发现 ") + QString::number(newSongCount) + QStringLiteral(" 首新歌曲");
        Console::printLine(found);
        // The cache is updated before the list is published, both for the folder that was scanned.
        updateCacheIncrementally(songs, folderPath);
        updateLibrary(songs);
        setCurrentScanningFile(found);
    }
    // Both branches end completed, store the scan time and schedule the return to idle.
    setScanStatus(ScanStatus::completed());
    storeLastScanTime();
    scheduleStatusReset(rescanResetDelayMs);
}

void DataManager::failIncrementalScan(const MusicScanError &error)
{
    Console::printLine(QStringLiteral("增量扫描失败: ") + error.errorDescription());
    // No reset is scheduled, so the failed status stays until something else sets the status.
    setScanStatus(ScanStatus::failed(error));
    setCurrentScanningFile(QStringLiteral("增量扫描失败"));
}

// ---- forced refresh ----

void DataManager::forceRefresh()
{
    forceRefresh(std::function<void()>());
}

void DataManager::forceRefresh(std::function<void()> done)
{
    // The cache is cleared first, so a refresh whose scan fails leaves no cache behind.
    clearCache();
    const double previous = UserDefaults::value(lastScanTimeKey, 0.0).toDouble();
    // Only a time above 0 is remembered; 0 or a missing key leaves nothing to put back.
    const std::optional<double> remembered = previous > 0 ? std::optional<double>(previous) : std::nullopt;
    // The 0 lets the failure path tell whether a scan that completed meanwhile stored a newer
    // time.
    UserDefaults::setValue(lastScanTimeKey, 0);

    performFullScan([remembered, done](const std::optional<MusicScanError> &error) {
        if (error) {
            Console::printLine(QStringLiteral("强制刷新失败: ") + error->errorDescription());
            // Only over our own 0: a scan that completed meanwhile has stored a newer time.
            const bool stillCleared = UserDefaults::contains(lastScanTimeKey)
                && UserDefaults::value(lastScanTimeKey).toDouble() == 0;
            // Restoring needs both a remembered time and the 0 still in place.
            if (remembered && stillCleared)
                UserDefaults::setValue(lastScanTimeKey, *remembered);
        }
        // done runs whether the scan succeeded or failed.
        if (done)
            done();
    });
}
