#include "DataManager.h"

#include "AlbumGrouping.h"
#include "Console.h"
#include "FolderBookmark.h"
#include "ScanLink.h"
#include "SecurityScopeManager.h"
#include "UnicodeText.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <thread>

namespace {
const QString autoScanEnabledKey = QStringLiteral("AutoScanEnabled");
const QString lastScanTimeKey = QStringLiteral("LastScanTime");
constexpr int fullScanResetDelayMs = 3000;
constexpr int rescanResetDelayMs = 2000;
constexpr std::chrono::milliseconds quitWaitBound{250};
} // namespace

DataManager::DataManager(SecurityScopeManager &folderAccess, QObject *parent)
    : QObject(parent)
    , m_folderAccess(folderAccess)
    , m_songModel(new SongListModel(this))
    , m_albumModel(new AlbumListModel(this))
    , m_cache([this] { announceChange(); })
    , m_scanLink(std::make_shared<ScanLink>(this))
{
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DataManager::stopScansForQuit);
    // A scan killed while writing a cover leaves its temporary file; none is being written now.
    MusicFileScanner::removeCoverLeftovers();
    restoreFolderAccess();
    if (m_musicFolderPath)
        setIsLoadingCache(true);
    setupAutoScan();
}

DataManager::~DataManager()
{
    stopScans();
}

void DataManager::setupAutoScan()
{
    loadAutoScanSetting();
    if (m_isAutoScanEnabled && m_musicFolderPath)
        QMetaObject::invokeMethod(this, [this] { autoScanWithCache(); }, Qt::QueuedConnection);
}

void DataManager::loadAutoScanSetting()
{
    m_isAutoScanEnabled = true;
    emit isAutoScanEnabledChanged();
    UserDefaults::setValue(autoScanEnabledKey, true);
}

// ---- full and folder scans ----

void DataManager::performFullScan(ScanCompletion done)
{
    runScan(ScanKind::Full, std::move(done));
}

void DataManager::scanMusicFolder()
{
    scanMusicFolder(ScanCompletion());
}

void DataManager::scanMusicFolder(ScanCompletion done)
{
    runScan(ScanKind::Folder, std::move(done));
}

void DataManager::runScan(ScanKind kind, ScanCompletion done)
{
    const auto fail = [&done](const MusicScanError &error) {
        if (done)
            done(error);
    };
    if (!m_musicFolderPath)
        return fail(MusicScanError::invalidPath(QStringLiteral("没有设置音乐文件夹路径")));
    if (!hasFolderAccess())
        return fail(MusicScanError::permissionDenied(QStringLiteral("没有文件夹访问权限")));

    const QString folder = *m_musicFolderPath;
    beginScan();
    setScanStatus(ScanStatus::scanning());
    setScanProgress(0);
    setCurrentScanningFile(QString());
    runScanner(
        folder, [this](qint64 processed, qint64 total) { applyScanProgress(processed, total); },
        [this, kind, done](ScanOutcome outcome) { finishScan(kind, std::move(outcome), done); });
}

void DataManager::finishScan(ScanKind kind, ScanOutcome outcome, const ScanCompletion &done)
{
    // A result for a folder that is no longer chosen would show and cache the wrong library.
    if (outcome.superseded) {
        if (done)
            done(std::nullopt);
        return;
    }
    if (outcome.error) {
        setScanStatus(ScanStatus::failed(*outcome.error));
        setCurrentScanningFile(QStringLiteral("扫描失败: ") + outcome.error->errorDescription());
        if (done)
            done(outcome.error);
        return;
    }
    updateLibrary(outcome.songs);
    if (kind == ScanKind::Full)
        saveToCache(outcome.songs);
    setScanStatus(ScanStatus::completed());
    setScanProgress(1.0);
    setCurrentScanningFile(QStringLiteral("扫描完成"));
    storeLastScanTime();
    const QString prefix = kind == ScanKind::Full ? QStringLiteral("完整扫描完成: ") : QStringLiteral("自动扫描完成: ");
    Console::printLine(prefix + QString::number(outcome.songs.size()) + QStringLiteral(" 首歌曲"));
    scheduleStatusReset(fullScanResetDelayMs);
    if (done)
        done(std::nullopt);
}

void DataManager::applyScanProgress(qint64 processed, qint64 total)
{
    setScanProgress(total > 0 ? double(processed) / double(total) : 0.0);
    if (processed < total)
        setCurrentScanningFile(QStringLiteral("正在扫描... (%1/%2)").arg(processed).arg(total));
}

void DataManager::resetScanStatus()
{
    setScanStatus(ScanStatus::idle());
    setScanProgress(0);
    setCurrentScanningFile(QString());
}

// ---- scan workers ----

namespace {

// Progress from a worker reaches the main thread in batches: at most one queued event at a time,
// which applies every report made since the last one, in call order. A scan of many small files
// would otherwise queue one event per file and keep the main thread behind the worker.
class ProgressRelay
{
public:
    explicit ProgressRelay(std::function<void(qint64, qint64)> apply) : m_apply(std::move(apply)) {}

    void report(ScanLink &link, const std::shared_ptr<ProgressRelay> &self, qint64 processed, qint64 total)
    {
        std::lock_guard lock(m_mutex);
        m_pending.append({processed, total});
        if (m_pending.size() == 1)
            link.post([self] { self->deliver(); });
    }

private:
    void deliver()
    {
        QList<std::pair<qint64, qint64>> reports;
        {
            std::lock_guard lock(m_mutex);
            reports.swap(m_pending);
        }
        for (const auto &[processed, total] : reports)
            m_apply(processed, total);
    }

    std::function<void(qint64, qint64)> m_apply;
    std::mutex m_mutex;
    QList<std::pair<qint64, qint64>> m_pending;
};

// A folder moved away, unmounted or replaced while it was scanned leaves only the songs read before
// that: they must not pass for its library. The error when the folder at the path is no longer the
// one whose scan began (the bookmark layer's identity: device and inode).
std::optional<MusicScanError> folderLostSince(const QString &folderPath, const std::optional<QByteArray> &atStart)
{
    if (!QFileInfo(folderPath).isDir())
        return MusicScanError::invalidPath(QStringLiteral("路径不存在: ") + folderPath);
    const auto now = atStart ? FolderBookmark::resolve(*atStart, nullptr) : std::nullopt;
    if (now && now->stale)
        return MusicScanError::invalidPath(QStringLiteral("文件夹已被替换: ") + folderPath);
    return std::nullopt;
}

} // namespace

void DataManager::runScanner(const QString &folderPath, ProgressHandler onProgress, OutcomeHandler onFinished)
{
    auto scanner = std::make_shared<MusicFileScanner>();
    std::shared_ptr<ScanLink> link = m_scanLink;
    link->addScanner(scanner);

    // Runs only on the main thread, so the folder check sees the folder chosen at the end.
    auto deliver = [this, folderPath, onFinished = std::move(onFinished)](ScanOutcome outcome) {
        outcome.superseded = !isCurrentFolder(folderPath);
        onFinished(std::move(outcome));
    };
    auto relay = std::make_shared<ProgressRelay>(std::move(onProgress));
    auto progress = [link, relay](qint64 processed, qint64 total) { relay->report(*link, relay, processed, total); };

    // A detached thread: a quit stops the scan at its next file and waits for it only a bounded
    // time, so a worker stuck in a file read never holds the app up.
    link->workerStarted();
    std::thread([scanner, link, folderPath, progress = MusicFileScanner::ProgressCallback(std::move(progress)),
                 deliver = OutcomeHandler(std::move(deliver))]() mutable {
        ScanOutcome outcome;
        const std::optional<QByteArray> folderAtStart = FolderBookmark::create(folderPath, nullptr);
        try {
            outcome.songs = scanner->scanMusicFiles(folderPath, progress);
            if (std::optional<MusicScanError> lost = folderLostSince(folderPath, folderAtStart)) {
                outcome.error = std::move(lost);
                outcome.songs.clear();
            }
        } catch (const MusicScanError &error) {
            outcome.error = error;
        } catch (const std::exception &error) {
            outcome.error = MusicScanError::permissionDenied(QStringLiteral("扫描文件夹失败: ")
                                                             + QString::fromLocal8Bit(error.what()));
        }
        link->removeScanner(scanner);
        const bool stopped = scanner->stopRequested();
        if (!stopped)
            link->post([deliver, outcome = std::move(outcome)]() mutable { deliver(std::move(outcome)); });
        // Everything the worker holds goes before it counts as ended: the scanner with its metadata
        // sources, and the callbacks.
        scanner.reset();
        progress = {};
        deliver = {};
        link->workerFinished();
    }).detach();
}

bool DataManager::isCurrentFolder(const QString &folderPath) const
{
    return m_musicFolderPath && UnicodeText::equivalent(*m_musicFolderPath, folderPath);
}

void DataManager::beginScan()
{
    ++m_scanGeneration;
}

void DataManager::scheduleStatusReset(int delayMs)
{
    const quint64 generation = m_scanGeneration;
    QTimer::singleShot(delayMs, this, [this, generation] {
        // A scan started since then owns the status now.
        if (generation == m_scanGeneration)
            resetScanStatus();
    });
}

void DataManager::storeLastScanTime()
{
    UserDefaults::setValue(lastScanTimeKey, QDateTime::currentMSecsSinceEpoch() / 1000.0);
}

void DataManager::stopScans()
{
    m_scanLink->close();
}

int DataManager::runningScanWorkers() const
{
    return m_scanLink->runningWorkers();
}

void DataManager::stopScansForQuit()
{
    m_scanLink->close();
    // A worker out of its file by then lets the process end as usual. One that hangs in a read, or
    // is deep in a large cover, is left behind after the bound rather than holding the quit up.
    m_scanLink->waitForWorkers(quitWaitBound);
}

// ---- library and albums ----

void DataManager::updateLibrary(const QList<Song> &songs)
{
    const QList<Album> albums = AlbumGrouping::groupSongs(songs);
    // Songs first, albums second, with nothing in between.
    m_songModel->setSongs(songs);
    emit loadedSongsChanged();
    m_albumModel->setAlbums(albums);
    emit loadedAlbumsChanged();
}

// ---- the cache documents ----

bool DataManager::loadFromCache()
{
    setIsLoadingCache(true);
    const std::optional<QList<Song>> cached = m_cache.load(m_musicFolderPath);
    if (cached)
        updateLibrary(*cached);
    setIsLoadingCache(false);
    return cached.has_value();
}

std::optional<CacheInfo> DataManager::loadCacheInfo() const
{
    return m_cache.loadInfo();
}

void DataManager::clearCache()
{
    m_cache.clear();
}

void DataManager::saveToCache(const QList<Song> &songs, const std::optional<QString> &scannedFolder)
{
    m_cache.save(songs, scannedFolder ? scannedFolder : m_musicFolderPath);
}

// ---- automatic load and rescan ----

void DataManager::autoScanWithCache(std::function<void()> done)
{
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
        incrementalScan(std::move(done));
        return;
    }
    Console::printLine(QStringLiteral("缓存无效或不存在，执行完整扫描..."));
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
    const QString folder = *m_musicFolderPath;
    beginScan();
    setScanStatus(ScanStatus::scanning());
    setCurrentScanningFile(QStringLiteral("检测新文件..."));

    const auto onProgress = [this](qint64 processed, qint64 total) {
        setCurrentScanningFile(QStringLiteral("检测新文件... (%1/%2)").arg(processed).arg(total));
    };
    const auto onFinished = [this, folder, done](ScanOutcome outcome) {
        // A result for a folder that is no longer chosen belongs neither in the list nor the cache.
        if (!outcome.superseded && outcome.error)
            failIncrementalScan(*outcome.error);
        else if (!outcome.superseded)
            completeIncrementalScan(folder, outcome.songs);
        if (done)
            done();
    };
    runScanner(folder, onProgress, onFinished);
}

void DataManager::completeIncrementalScan(const QString &folderPath, const QList<Song> &songs)
{
    const auto difference = LibraryCacheLoader::compare(loadedSongs(), songs);
    const QString found = QStringLiteral("发现 ") + QString::number(difference.newSongs) + QStringLiteral(" 首新歌曲");
    if (difference.newSongs > 0)
        Console::printLine(found);
    // The whole result replaces both, so files that have gone leave the list and the cache. Where
    // nothing differs, the list, its ids and the cache stay exactly as they were.
    if (difference.differs) {
        saveToCache(songs, folderPath);
        updateLibrary(songs);
    }
    setCurrentScanningFile(difference.newSongs > 0 ? found : QStringLiteral("没有发现新文件"));
    setScanStatus(ScanStatus::completed());
    storeLastScanTime();
    scheduleStatusReset(rescanResetDelayMs);
}

void DataManager::failIncrementalScan(const MusicScanError &error)
{
    Console::printLine(QStringLiteral("增量扫描失败: ") + error.errorDescription());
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
    clearCache();
    const std::optional<double> remembered = LibraryCacheLoader::takeLastScanTime();

    performFullScan([remembered, done](const std::optional<MusicScanError> &error) {
        if (error) {
            Console::printLine(QStringLiteral("强制刷新失败: ") + error->errorDescription());
            LibraryCacheLoader::restoreLastScanTime(remembered);
        }
        if (done)
            done();
    });
}

// ---- folder restore and choice ----

void DataManager::restoreFolderAccess()
{
    Console::printLine(QStringLiteral("[DataManager] Attempting to restore folder access..."));
    const QUrl folder = m_folderAccess.musicFolderURL();
    if (!folder.isEmpty()) {
        setMusicFolderPath(folder.toLocalFile());
        Console::printLine(QStringLiteral("[DataManager] ✅ 已从 SecurityScopeManager 恢复文件夹路径: ")
                           + folder.toLocalFile());
        return;
    }
    Console::printLine(QStringLiteral("[DataManager] ⚠️ SecurityScopeManager.musicFolderURL 为 nil"));
    const QString storedPath = UserDefaults::value(SecurityScopeManager::folderPathKey).toString();
    if (UserDefaults::contains(SecurityScopeManager::folderPathKey))
        Console::printLine(QStringLiteral("[DataManager] ⚠️ UserDefaults 中有保存的路径: ") + storedPath
                           + QStringLiteral("，但 SecurityScopeManager 未能恢复"));
    else
        Console::printLine(QStringLiteral("[DataManager] ℹ️ UserDefaults 中没有保存的文件夹路径"));
}

bool DataManager::hasFolderAccess() const
{
    if (!m_musicFolderPath)
        return false;
    const QFileInfo folder(*m_musicFolderPath);
    return folder.isReadable();
}

std::optional<MusicScanError> DataManager::setMusicFolder(const QUrl &folderUrl)
{
    SecurityScopeError error;
    if (!m_folderAccess.setMusicFolder(folderUrl, &error))
        return MusicScanError::permissionDenied(QStringLiteral("无法设置文件夹访问权限: ") + error.localizedDescription);
    // Queued after the keeper's own publication, so both have run before any scan started later.
    const QString path = folderUrl.toLocalFile();
    QMetaObject::invokeMethod(this, [this, path] { setMusicFolderPath(path); }, Qt::QueuedConnection);
    return std::nullopt;
}

bool DataManager::chooseMusicFolder(const QUrl &folderUrl)
{
    if (const auto error = setMusicFolder(folderUrl)) {
        Console::printLine(error->errorDescription());
        return false;
    }
    QMetaObject::invokeMethod(this, [this] { scanMusicFolder(); }, Qt::QueuedConnection);
    return true;
}

// ---- published properties ----

void DataManager::setScanStatus(const ScanStatus &status)
{
    const bool changed = status.kind() != m_scanStatus.kind() || status.errorText() != m_scanStatus.errorText();
    m_scanStatus = status;
    if (changed)
        emit scanStatusChanged();
}

void DataManager::setScanProgress(double progress)
{
    if (progress == m_scanProgress)
        return;
    m_scanProgress = progress;
    emit scanProgressChanged();
}

void DataManager::setCurrentScanningFile(const QString &text)
{
    if (text == m_currentScanningFile)
        return;
    m_currentScanningFile = text;
    emit currentScanningFileChanged();
}

void DataManager::setIsLoadingCache(bool loading)
{
    if (loading == m_isLoadingCache)
        return;
    m_isLoadingCache = loading;
    emit isLoadingCacheChanged();
}

void DataManager::setMusicFolderPath(const std::optional<QString> &path)
{
    if (path == m_musicFolderPath)
        return;
    m_musicFolderPath = path;
    emit musicFolderPathChanged();
}
