#pragma once

#include "LibraryCacheLoader.h"
#include "LibraryListModels.h"
#include "MusicFileScanner.h"
#include "ScanStatus.h"
#include "Song.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ScanLink;
class SecurityScopeManager;

// The music library: publishes the song list and the albums grouped from it, and the state of
// the running scan. Restores the music folder at construction and then loads the library
// (cache first, then a rescan). Lives on the main thread; only the scanner's file work runs on
// worker threads, whose progress and results come back here in order.
class DataManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ScanStatus::Kind scanStatus READ scanStatusKind NOTIFY scanStatusChanged)
    Q_PROPERTY(QString scanErrorText READ scanErrorText NOTIFY scanStatusChanged)
    Q_PROPERTY(double scanProgress READ scanProgress NOTIFY scanProgressChanged)
    Q_PROPERTY(QString currentScanningFile READ currentScanningFile NOTIFY currentScanningFileChanged)
    Q_PROPERTY(bool isAutoScanEnabled READ isAutoScanEnabled NOTIFY isAutoScanEnabledChanged)
    Q_PROPERTY(bool isLoadingCache READ isLoadingCache NOTIFY isLoadingCacheChanged)
    Q_PROPERTY(QString musicFolderPath READ musicFolderPathText NOTIFY musicFolderPathChanged)
    Q_PROPERTY(bool hasMusicFolder READ hasMusicFolder NOTIFY musicFolderPathChanged)
    Q_PROPERTY(SongListModel *songs READ songModel CONSTANT)
    Q_PROPERTY(AlbumListModel *albums READ albumModel CONSTANT)

public:
    // How an asynchronous scan ended: no error, or the error it failed with.
    using ScanCompletion = std::function<void(const std::optional<MusicScanError> &error)>;

    // Restores the music folder from the folder keeper, then starts the automatic load from the
    // event loop. The keeper outlives the manager.
    explicit DataManager(SecurityScopeManager &folderAccess, QObject *parent = nullptr);
    ~DataManager() override;

    const ScanStatus &scanStatus() const { return m_scanStatus; }
    ScanStatus::Kind scanStatusKind() const { return m_scanStatus.kind(); }
    QString scanErrorText() const { return m_scanStatus.errorText(); }
    double scanProgress() const { return m_scanProgress; }
    QString currentScanningFile() const { return m_currentScanningFile; }
    bool isAutoScanEnabled() const { return m_isAutoScanEnabled; }
    bool isLoadingCache() const { return m_isLoadingCache; }
    std::optional<QString> musicFolderPath() const { return m_musicFolderPath; }
    QString musicFolderPathText() const { return m_musicFolderPath.value_or(QString()); }
    bool hasMusicFolder() const { return m_musicFolderPath.has_value(); }
    const QList<Song> &loadedSongs() const { return m_songModel->songs(); }
    const QList<Album> &loadedAlbums() const { return m_albumModel->albums(); }
    SongListModel *songModel() const { return m_songModel; }
    AlbumListModel *albumModel() const { return m_albumModel; }

    // Scans the music folder, publishes the songs and writes the library cache. `done` runs on
    // the main thread when the scan has ended (at once when there is no folder or no access).
    void performFullScan(ScanCompletion done = {});
    // The same scan after a folder choice; it leaves the library cache as it was.
    Q_INVOKABLE void scanMusicFolder();
    void scanMusicFolder(ScanCompletion done);

    // Publishes the songs in the given order and regroups the albums.
    void updateLibrary(const QList<Song> &songs);
    void resetScanStatus();

    // Folder restore and choice.
    void restoreFolderAccess();
    bool hasFolderAccess() const;
    // Secures the folder and takes its path from the event loop (the path still names the previous
    // folder when this returns). Answers the error (permissionDenied) when access is refused.
    std::optional<MusicScanError> setMusicFolder(const QUrl &folderUrl);
    // The settings screen's choice: setMusicFolder, then the folder scan from the event loop.
    // Prints the error and answers false when the folder cannot be secured.
    Q_INVOKABLE bool chooseMusicFolder(const QUrl &folderUrl);

    // Publishes the cached songs when LibraryCacheLoader finds a usable cache for the chosen
    // folder. True when it published them.
    bool loadFromCache();
    std::optional<CacheInfo> loadCacheInfo() const;
    void clearCache();
    // Writes both documents for songs scanned in `scannedFolder`, by default the chosen folder.
    void saveToCache(const QList<Song> &songs, const std::optional<QString> &scannedFolder = std::nullopt);
    // Publishes the cache, then rescans the folder; without a usable cache a full scan.
    // `done` runs when it has ended.
    void autoScanWithCache(std::function<void()> done = {});
    // Scans the folder again. Its complete result is the library: where it differs from the
    // published list (a file added or gone, a song's tags, length or cover changed) it replaces
    // the list and the cache; otherwise nothing is published or written.
    void incrementalScan(std::function<void()> done = {});
    // Throws the cache away and rebuilds the library with a full scan.
    Q_INVOKABLE void forceRefresh();
    void forceRefresh(std::function<void()> done);

    // Scan workers that have not ended yet.
    int runningScanWorkers() const;

signals:
    void scanStatusChanged();
    void scanProgressChanged();
    void currentScanningFileChanged();
    void isAutoScanEnabledChanged();
    void isLoadingCacheChanged();
    void musicFolderPathChanged();
    void loadedSongsChanged();
    void loadedAlbumsChanged();
    // A change of the library that has no property of its own (the cache was written or cleared).
    void libraryChanged();

private:
    // What a scanner run hands back to the main thread.
    struct ScanOutcome
    {
        QList<Song> songs;
        std::optional<MusicScanError> error;
        // The music folder changed while the scan ran: its result belongs to no chosen folder.
        bool superseded = false;
    };
    using ProgressHandler = std::function<void(qint64 processed, qint64 total)>;
    using OutcomeHandler = std::function<void(ScanOutcome outcome)>;

    enum class ScanKind { Full, Folder };

    void setupAutoScan();
    void loadAutoScanSetting();
    void runScan(ScanKind kind, ScanCompletion done);
    void completeIncrementalScan(const QString &folderPath, const QList<Song> &songs);
    void failIncrementalScan(const MusicScanError &error);
    void finishScan(ScanKind kind, ScanOutcome outcome, const ScanCompletion &done);
    void applyScanProgress(qint64 processed, qint64 total);

    // Runs a new scanner over the folder on a worker thread. Progress and then the outcome arrive
    // on the main thread, in order; nothing arrives once this manager is gone. A folder that is
    // gone or replaced by the end of the scan fails it (invalidPath), whatever was read.
    void runScanner(const QString &folderPath, ProgressHandler onProgress, OutcomeHandler onFinished);
    // Whether the folder is still the chosen one.
    bool isCurrentFolder(const QString &folderPath) const;
    // Marks a scan as started: a reset scheduled before it will no longer apply.
    void beginScan();
    // Returns the status to idle after the delay, unless another scan has started by then.
    void scheduleStatusReset(int delayMs);
    void storeLastScanTime();
    // Running scans stop at their next file; the manager does not wait for them.
    void stopScans();
    // At quit: the same, then a bounded wait for the workers to end.
    void stopScansForQuit();

    void setScanStatus(const ScanStatus &status);
    void setScanProgress(double progress);
    void setCurrentScanningFile(const QString &text);
    void setIsLoadingCache(bool loading);
    void setMusicFolderPath(const std::optional<QString> &path);
    void announceChange() { emit libraryChanged(); }

    SecurityScopeManager &m_folderAccess;
    ScanStatus m_scanStatus;
    double m_scanProgress = 0;
    QString m_currentScanningFile;
    bool m_isAutoScanEnabled = true;
    bool m_isLoadingCache = false;
    std::optional<QString> m_musicFolderPath;
    SongListModel *m_songModel;
    AlbumListModel *m_albumModel;
    LibraryCacheLoader m_cache;

    std::shared_ptr<ScanLink> m_scanLink;
    quint64 m_scanGeneration = 0;
};
