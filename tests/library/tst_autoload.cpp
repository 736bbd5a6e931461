// DataManager's library cache at work: the load with its validation, the automatic load at
// construction (cache first, then a rescan; a full scan without a usable cache), the library over
// successive launches of a folder tended by hand, and the forced refresh, over real audio files
// in temporary folders.

#include "AudioFixtures.h"
#include "DataManager.h"
#include "FolderBookmark.h"
#include "LibraryCache.h"
#include "MountedDrive.h"
#include "SecurityScopeManager.h"
#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The UserDefaults key for the last scan's time. init() removes it, so a test reads 0.0 until a
// scan writes a time.
const QString lastScanTimeKey = QStringLiteral("LastScanTime");


// Returns an empty array when the file cannot be opened, so a missing document compares equal to
// an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorted, so that lists are compared by their files regardless of order.
QStringList pathsOf(const QList<Song> &songs)
{
    QStringList paths;
    for (const Song &song : songs)
        paths.append(song.filePath());
    paths.sort();
    return paths;
}

double lastScanTime()
{
    return UserDefaults::value(lastScanTimeKey, 0.0).toDouble();
}

// Completed or Failed, not Idle. Idle also shows before the rescan begins and again after it ends,
// so waiting for it could pass before any load had run.
bool finished(const DataManager &manager)
{
    return manager.scanStatusKind() == ScanStatus::Completed || manager.scanStatusKind() == ScanStatus::Failed;
}

} // namespace

// Test functions share the shared keeper's folder choice from one to the next; init() resets only
// the cache documents and the scan time.
class AutoLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Run first, while no folder has been chosen in this process.
    void forceRefreshWithoutFolder_data();
    void forceRefreshWithoutFolder();

    void loadFromCache_data();
    void loadFromCache();
    void rescanOfAFolderNoLongerChosenIsDropped();
    void secondLaunchShowsTheCacheAndThenFindsNewFiles();
    void rescanFindingNothingChangesNothing();
    void rescanFindingANewFilePublishesAndSaves();
    void libraryAcrossLaunches_data();
    void libraryAcrossLaunches();
    void libraryOnARemountedDrive_data();
    void libraryOnARemountedDrive();
    void rescanFailureKeepsTheCachedList();
    void fullScanFallbackFailure();
    void forceRefreshRebuildsTheCache();
    void forceRefreshFailure_data();
    void forceRefreshFailure();

private:
    // A new folder with the named audio files.
    QString newFolder(const QStringList &names);
    // The same, chosen as the music folder.
    QString chooseMusicFolder(const QStringList &names);
    // Copies the template song to the name inside the folder, making any subfolders the name
    // contains; the path is returned even if the copy fails.
    QString addSong(const QString &folder, const QString &name);
    // The chosen folder turned into a plain file: still "readable", but it cannot be walked.
    void turnFolderIntoFile(const QString &folder);
    void waitForLoad(const DataManager &manager);
    // A one-second-tenth song whose title tag is the given one, made once.
    QString titledSong(const QString &title);

    // What one launch showed: a new folder keeper (it restores the stored folder) and library
    // manager, through the automatic load.
    struct Launch
    {
        // Whether the manager had a music folder when it was built; without one, no load is
        // awaited.
        bool folderKnown = false;
        QList<Song> firstPublished; // the cache load's list, where there was one
        QList<Song> published;
        // Songs counted across the loaded albums, to show the albums hold the same songs as the
        // list.
        qsizetype albumSongs = 0;
        // How many times loadedSongsChanged fired: 1 when the cache was shown and left alone, 2
        // when the rescan published as well.
        int publications = 0;
        // The scanning text left at the end, such as the count of new songs.
        QString status;
        QStringList console;
    };
    Launch launch();

    std::unique_ptr<TestEnvironment> m_env;
    // Keeps each temporary folder, the template's included, until the test object goes, so the
    // paths handed out stay valid.
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
    QString m_templateSong;
    // Gets its real path only in initTestCase, once the documents folder is known.
    LibraryCache m_cache{QString()};
};

void AutoLoadTest::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    // The same documents folder the managers use, so this cache is the one they read and write.
    m_cache = LibraryCache(m_env->documentsFolder());
    QVERIFY(QDir().mkpath(m_env->documentsFolder()));
    m_folders.push_back(std::make_unique<QTemporaryDir>());
    m_templateSong = m_folders.back()->filePath(QStringLiteral("template.mp3"));
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("Tone");
    tags.artist = QStringLiteral("Ann");
    tags.album = QStringLiteral("Hits");
    QString error;
    // Each added song is a copy of this 0.1-second song titled Tone, so the scanned songs carry
    // that title.
    QVERIFY2(AudioFixtures::makeAudio(m_templateSong, tags, 0.1, &error), qPrintable(error));
}

void AutoLoadTest::init()
{
    // Runs before each test and each data row, so no cache documents and no last scan time carry
    // over.
    m_cache.clear();
    UserDefaults::remove(lastScanTimeKey);
}

QString AutoLoadTest::addSong(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile::copy(m_templateSong, path);
    return path;
}

QString AutoLoadTest::newFolder(const QStringList &names)
{
    m_folders.push_back(std::make_unique<QTemporaryDir>());
    const QString folder = m_folders.back()->path();
    for (const QString &name : names)
        addSong(folder, name);
    return folder;
}

QString AutoLoadTest::chooseMusicFolder(const QStringList &names)
{
    const QString folder = newFolder(names);
    SecurityScopeError error;
    auto &keeper = SecurityScopeManager::shared();
    // A refusal is only logged; the wait below then ends on its timeout.
    if (!keeper.setMusicFolder(QUrl::fromLocalFile(folder), &error))
        qWarning() << "folder refused:" << error.localizedDescription;
    // The keeper publishes the folder from the event loop.
    QSignalSpy published(&keeper, &SecurityScopeManager::musicFolderURLChanged);
    // Each pass waits up to 5 seconds for a publication and stops at the first timeout, so a
    // refused folder costs a single wait.
    while (keeper.musicFolderURL().toLocalFile() != folder && published.wait(5000)) { }
    return folder;
}

void AutoLoadTest::turnFolderIntoFile(const QString &folder)
{
    // An empty file takes the folder's place: the path still exists, but it cannot be listed.
    QVERIFY(QDir(folder).removeRecursively());
    QFile file(folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void AutoLoadTest::waitForLoad(const DataManager &manager)
{
    // Waits up to 30 seconds, running the event loop while it polls, since the loads and scans
    // report back through it.
    QTRY_VERIFY_WITH_TIMEOUT(finished(manager), 30000);
}

QString AutoLoadTest::titledSong(const QString &title)
{
    // Made next to the template and named after the title, so each title is encoded once per run
    // and later calls reuse the file.
    const QString path = QFileInfo(m_templateSong).path() + QLatin1Char('/') + title + QStringLiteral(".mp3");
    if (QFileInfo::exists(path))
        return path;
    AudioFixtures::Tags tags;
    tags.title = title;
    tags.artist = QStringLiteral("Ann");
    tags.album = QStringLiteral("Hits");
    QString error;
    if (!AudioFixtures::makeAudio(path, tags, 0.1, &error))
        qWarning() << "no song made:" << error;
    return path;
}

AutoLoadTest::Launch AutoLoadTest::launch()
{
    Launch seen;
    ConsoleCapture console;
    // A keeper of its own, not the shared one, restores the stored folder as a new process would.
    // The manager is declared after it, so the manager is destroyed first.
    SecurityScopeManager keeper;
    DataManager manager(keeper);
    // The first publication is recorded as it happens, because later ones replace the list.
    connect(&manager, &DataManager::loadedSongsChanged, this, [&] {
        if (++seen.publications == 1)
            seen.firstPublished = manager.loadedSongs();
    });
    seen.folderKnown = manager.hasMusicFolder();
    if (seen.folderKnown)
        waitForLoad(manager);
    else
        QTest::qWait(200); // long enough for a load that should not start
    seen.published = manager.loadedSongs();
    for (const Album &album : manager.loadedAlbums())
        seen.albumSongs += album.songs().size();
    seen.status = manager.currentScanningFile();
    // Only a warning; the checks go on with what was published.
    if (manager.runningScanWorkers() != 0)
        qWarning("a scan is still running");
    seen.console = console.finish();
    return seen;
}

void AutoLoadTest::forceRefreshWithoutFolder_data()
{
    QTest::addColumn<QVariant>("storedTime"); // invalid: never written
    QTest::addColumn<double>("timeAfter");
    // Only a stored time above zero survives the failed refresh; no time, zero and a negative time
    // all leave 0.0 stored.
    QTest::newRow("never scanned") << QVariant() << 0.0;
    QTest::newRow("zero") << QVariant(0.0) << 0.0;
    QTest::newRow("negative") << QVariant(-5.0) << 0.0;
    QTest::newRow("an earlier scan") << QVariant(787000000.5) << 787000000.5;
}

void AutoLoadTest::forceRefreshWithoutFolder()
{
    QFETCH(QVariant, storedTime);
    QFETCH(double, timeAfter);
    // Fails the row if an earlier test left the shared keeper with a folder.
    QVERIFY(SecurityScopeManager::shared().musicFolderURL().isEmpty());
    if (storedTime.isValid())
        UserDefaults::setValue(lastScanTimeKey, storedTime);
    QString error;
    // A cache for some folder, so the refresh can be seen deleting both documents even though it
    // cannot scan.
    QVERIFY(m_cache.save({}, QStringLiteral("/somewhere"), &error));

    DataManager manager(SecurityScopeManager::shared());
    // With no folder, the manager does not start out loading the cache, unlike with one.
    QVERIFY(!manager.isLoadingCache());
    ConsoleCapture console;
    bool done = false;
    manager.forceRefresh([&done] { done = true; });
    QVERIFY(done); // without a folder the scan fails before it starts

    QVERIFY(!m_cache.libraryExists() && !m_cache.infoExists());
    QVERIFY(UserDefaults::contains(lastScanTimeKey));
    QCOMPARE(lastScanTime(), timeAfter);
    QCOMPARE(manager.scanStatusKind(), ScanStatus::Idle);
    // Exactly three lines: the two clean-up messages, for the song cache and its info document,
    // then the refresh failure for the unset folder path.
    QCOMPARE(console.finish(), (QStringList{QStringLiteral("已清理歌曲缓存文件"), QStringLiteral("已清理缓存信息文件"),
                                           QStringLiteral("强制刷新失败: 路径错误: 没有设置音乐文件夹路径")}));
}

void AutoLoadTest::loadFromCache_data()
{
    QTest::addColumn<int>("cachedSongs");
    QTest::addColumn<int>("existingInFirstTen");
    QTest::addColumn<QString>("damage"); // "", "other folder", "no description", "bad description", "bad list"
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("documentsKept");
    QTest::addColumn<QStringList>("console"); // the lines printed, each given by its start

    const QString cleared1 = QStringLiteral("已清理歌曲缓存文件");
    const QString cleared2 = QStringLiteral("已清理缓存信息文件");
    const QString mismatch = QStringLiteral("缓存信息不匹配当前文件夹，跳过缓存加载");
    // Validation looks at the first ten cached songs. With 5 of them present all 12 are published;
    // with 4 the load fails and both documents are deleted. Songs 10 and 11 exist in both rows.
    QTest::newRow("5 of the first 10 exist") << 12 << 5 << "" << true << true
                                             << QStringList{QStringLiteral("从缓存加载了 12 首歌曲")};
    QTest::newRow("4 of the first 10 exist")
        << 12 << 4 << "" << false << false
        << QStringList{QStringLiteral("缓存文件验证失败，大部分文件不存在"), cleared1, cleared2};
    // An empty list passes and publishes nothing.
    QTest::newRow("empty cache") << 0 << 0 << "" << true << true << QStringList{QStringLiteral("从缓存加载了 0 首歌曲")};
    // A cache made for another folder, or one with no description, is skipped but left on disk.
    QTest::newRow("another folder") << 3 << 3 << "other folder" << false << true << QStringList{mismatch};
    QTest::newRow("no description") << 3 << 3 << "no description" << false << true << QStringList{mismatch};
    // A description whose folderPath is a number fails to load and then counts as a mismatch; the
    // documents stay.
    QTest::newRow("unreadable description")
        << 3 << 3 << "bad description" << false << true
        << QStringList{QStringLiteral("加载缓存信息失败: The data couldn't be read"), mismatch};
    // A list entry lacking its fields fails the load, and both documents are deleted.
    QTest::newRow("unreadable song list")
        << 3 << 3 << "bad list" << false << false
        << QStringList{QStringLiteral("加载缓存失败: Entry 0: The data couldn't be read"), cleared1, cleared2};
    // With the list gone, the load is skipped and the description stays.
    QTest::newRow("no song list") << 3 << 3 << "no list" << false << true
                                  << QStringList{QStringLiteral("缓存文件不存在，跳过缓存加载")};
    // A save killed after its new list took the old one's place, before its description did: the
    // previous pair is put back before anything is read.
    QTest::newRow("save killed between its two documents")
        << 3 << 3 << "interrupted save" << true << true << QStringList{QStringLiteral("从缓存加载了 3 首歌曲")};
}

void AutoLoadTest::loadFromCache()
{
    QFETCH(int, cachedSongs);
    QFETCH(int, existingInFirstTen);
    QFETCH(QString, damage);
    QFETCH(bool, published);
    QFETCH(bool, documentsKept);
    QFETCH(QStringList, console);

    const QString folder = chooseMusicFolder({});
    QList<Song> songs;
    for (int i = 0; i < cachedSongs; ++i) {
        // Zero-padded names, song00.mp3 up to song11.mp3 for 12 songs.
        const QString name = QStringLiteral("song%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        // The first files exist, the rest of the first ten are gone; songs past ten exist.
        const QString path = (i < existingInFirstTen || i >= 10) ? addSong(folder, name) : folder + QLatin1Char('/') + name;
        songs.append(Song(name, QStringLiteral("Ann"), QStringLiteral("Hits"), i, 0, QString(), 1.5, path,
                          Song::defaultCover));
    }
    QString error;
    // The other-folder row saves the cache under the folder with "-other" appended, so the
    // description no longer matches.
    const QString savedFolder = damage == QLatin1String("other folder") ? folder + QStringLiteral("-other") : folder;
    QVERIFY(m_cache.save(songs, savedFolder, &error));
    if (damage == QLatin1String("no description"))
        QFile::remove(m_cache.infoPath());
    if (damage == QLatin1String("no list"))
        QFile::remove(m_cache.libraryPath());
    if (damage == QLatin1String("bad description"))
        AudioFixtures::writeFile(m_cache.infoPath(), R"({"folderPath":1})");
    if (damage == QLatin1String("bad list"))
        AudioFixtures::writeFile(m_cache.libraryPath(), "[{\"title\":\"x\"}]");
    // Read after any damage but before an interrupted save is staged. A row that keeps its
    // documents must end with exactly this list, which for the staged row means the previous list
    // put back.
    const QByteArray libraryBefore = readFile(m_cache.libraryPath());
    // Names of the two files an interrupted save leaves behind, built here to stage one; in every
    // row neither may remain after the load.
    const QString keptList = m_cache.libraryPath() + QStringLiteral(".previous");
    const QString stagedInfo = m_cache.infoPath() + QStringLiteral(".staged");
    if (damage == QLatin1String("interrupted save")) {
        // The staged state: the old list under .previous, the matching description under .staged,
        // and an empty list in the list's own place.
        QVERIFY(QFile::copy(m_cache.libraryPath(), keptList));
        AudioFixtures::writeFile(stagedInfo, readFile(m_cache.infoPath()));
        AudioFixtures::writeFile(m_cache.libraryPath(), "[]");
    }

    // Called directly; the automatic load queued by construction never runs, as the manager goes
    // before the event loop does.
    auto manager = std::make_unique<DataManager>(SecurityScopeManager::shared());
    // True from construction, before any load has run.
    QVERIFY(manager->isLoadingCache());
    QSignalSpy loadingChanges(manager.get(), &DataManager::isLoadingCacheChanged);
    ConsoleCapture printed;
    // The return value says whether the cache was published.
    QCOMPARE(manager->loadFromCache(), published);

    QVERIFY(!manager->isLoadingCache());
    // A single change, back to false, whether the load published or not.
    QCOMPARE(loadingChanges.count(), 1);
    QCOMPARE(manager->loadedSongs().size(), qsizetype(published ? cachedSongs : 0));
    if (published)
        QCOMPARE(pathsOf(manager->loadedSongs()), pathsOf(songs));
    // A description or list that the row removed stays absent; otherwise each exists exactly when
    // the row keeps its documents.
    QCOMPARE(m_cache.infoExists(), documentsKept && damage != QLatin1String("no description"));
    QCOMPARE(m_cache.libraryExists(), documentsKept && damage != QLatin1String("no list"));
    if (documentsKept)
        QCOMPARE(readFile(m_cache.libraryPath()), libraryBefore);
    QVERIFY(!QFile::exists(keptList) && !QFile::exists(stagedInfo));
    const QStringList lines = printed.finish();
    // The line count must match, and each printed line need only begin with its expected text.
    QCOMPARE(lines.size(), console.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(console.at(i)), qPrintable(lines.at(i)));
}

void AutoLoadTest::rescanOfAFolderNoLongerChosenIsDropped()
{
    // Made before the chosen folder, as the folder to switch to partway through.
    const QString other = newFolder({});
    const QString folder = chooseMusicFolder({QStringLiteral("a.mp3")});
    QString error;
    QVERIFY(m_cache.save({Song(QStringLiteral("a"), {}, {}, 0, 0, {}, 1, folder + QStringLiteral("/a.mp3"),
                               Song::defaultCover)},
                         folder, &error));
    // A file the scan would add if its result were kept.
    addSong(folder, QStringLiteral("new.mp3"));
    const QByteArray cachedBytes = readFile(m_cache.libraryPath());
    const QByteArray infoBytes = readFile(m_cache.infoPath());

    DataManager manager(SecurityScopeManager::shared());
    // Run the load by hand, so that the folder changes at a known point of it.
    QCoreApplication::removePostedEvents(&manager, QEvent::MetaCall);
    // The cache belongs to the chosen folder and a.mp3 exists, so it is published.
    QVERIFY(manager.loadFromCache());
    const QList<Song> cached = manager.loadedSongs();
    manager.setMusicFolder(QUrl::fromLocalFile(other)); // takes effect before the scan can end
    bool done = false;
    manager.incrementalScan([&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);

    // The scan's result is dropped because its folder is no longer chosen: the list, both
    // documents and the unset scan time stay as they were.
    QCOMPARE(manager.musicFolderPath(), std::optional<QString>(other));
    QCOMPARE(manager.loadedSongs(), cached);
    QCOMPARE(readFile(m_cache.libraryPath()), cachedBytes);
    QCOMPARE(readFile(m_cache.infoPath()), infoBytes);
    QCOMPARE(lastScanTime(), 0.0);
}

void AutoLoadTest::secondLaunchShowsTheCacheAndThenFindsNewFiles()
{
    const QString folder = chooseMusicFolder({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"),
                                              QStringLiteral("sub/c.mp3")});
    {
        // First launch: no cache, so a full scan writes one.
        DataManager first(SecurityScopeManager::shared());
        waitForLoad(first);
        QCOMPARE(first.scanStatusKind(), ScanStatus::Completed);
        QCOMPARE(first.loadedSongs().size(), 3);
        QCOMPARE(m_cache.readInfo().value.folderPath, folder);
        QCOMPARE(m_cache.readSongs().value.size(), 3);
    }
    // A file the cache does not know, for the second launch's rescan to find.
    const QString added = addSong(folder, QStringLiteral("new.mp3"));

    DataManager second(SecurityScopeManager::shared());
    // What the first publication looked like: the cached list, shown before the rescan began.
    struct Seen
    {
        // Stays -1 until the first publication is recorded, so later publications are ignored.
        qsizetype songs = -1;
        ScanStatus::Kind status = ScanStatus::Failed;
        bool loadingCache = false;
    } firstPublication;
    connect(&second, &DataManager::loadedSongsChanged, this, [&] {
        if (firstPublication.songs < 0)
            firstPublication = {second.loadedSongs().size(), second.scanStatusKind(), second.isLoadingCache()};
    });
    ConsoleCapture console;
    waitForLoad(second);

    QCOMPARE(firstPublication.songs, 3);
    QCOMPARE(firstPublication.status, ScanStatus::Idle);
    // Published while the cache was still loading and the status was Idle, so the rescan had not
    // yet begun.
    QVERIFY(firstPublication.loadingCache);
    QCOMPARE(second.scanStatusKind(), ScanStatus::Completed);
    QCOMPARE(second.currentScanningFile(), QStringLiteral("发现 1 首新歌曲"));
    QCOMPARE(second.loadedSongs().size(), 4);
    QVERIFY(pathsOf(second.loadedSongs()).contains(added));
    QCOMPARE(m_cache.readSongs().value.size(), 4);
    QVERIFY(lastScanTime() > 0);
    const QStringList lines = console.finish();
    // The start message naming the folder, the cache load, the rescan start, the single new song
    // and the save of 4 songs must all be printed.
    for (const QString &expected : {QStringLiteral("开始带缓存的自动扫描音乐文件夹: ") + folder,
                                    QStringLiteral("从缓存加载了 3 首歌曲"),
                                    QStringLiteral("已从缓存加载歌曲，开始增量扫描..."), QStringLiteral("发现 1 首新歌曲"),
                                    QStringLiteral("已缓存 4 首歌曲到本地")})
        QVERIFY2(lines.contains(expected), qPrintable(expected));
    // The cache load must be printed before the rescan's result.
    QVERIFY(lines.indexOf(QStringLiteral("从缓存加载了 3 首歌曲")) < lines.indexOf(QStringLiteral("发现 1 首新歌曲")));
}

void AutoLoadTest::rescanFindingNothingChangesNothing()
{
    const QString folder = chooseMusicFolder({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    {
        DataManager first(SecurityScopeManager::shared());
        waitForLoad(first);
    }
    const QByteArray cachedBytes = readFile(m_cache.libraryPath());
    const QDateTime cachedModified = QFileInfo(m_cache.libraryPath()).lastModified();
    // A small time, so a larger one afterwards shows that the rescan recorded its time even though
    // it found nothing.
    UserDefaults::setValue(lastScanTimeKey, 1.0);

    DataManager manager(SecurityScopeManager::shared());
    QList<Song> publishedFromCache;
    // Copies the list at each publication; with the single publication expected, this is the
    // cached list.
    connect(&manager, &DataManager::loadedSongsChanged, this, [&] { publishedFromCache = manager.loadedSongs(); });
    QSignalSpy songChanges(&manager, &DataManager::loadedSongsChanged);
    QSignalSpy albumChanges(&manager, &DataManager::loadedAlbumsChanged);
    QStringList texts;
    connect(&manager, &DataManager::currentScanningFileChanged, this,
            [&] { texts.append(manager.currentScanningFile()); });
    waitForLoad(manager);

    QCOMPARE(manager.scanStatusKind(), ScanStatus::Completed);
    QCOMPARE(songChanges.count(), 1); // the cache load only
    QCOMPARE(albumChanges.count(), 1);
    QCOMPARE(manager.loadedSongs(), publishedFromCache); // same songs, same ids, same order
    QCOMPARE(readFile(m_cache.libraryPath()), cachedBytes);
    // The same modification time shows the rescan did not rewrite the unchanged list.
    QCOMPARE(QFileInfo(m_cache.libraryPath()).lastModified(), cachedModified);
    QVERIFY(lastScanTime() > 1.0);
    // The progress text counts through the two files, then reports that nothing is new.
    QCOMPARE(texts, (QStringList{QStringLiteral("检测新文件..."), QStringLiteral("检测新文件... (1/2)"),
                                 QStringLiteral("检测新文件... (2/2)"), QStringLiteral("没有发现新文件")}));

    // Back to idle a little later, the list still untouched.
    QTRY_COMPARE_WITH_TIMEOUT(manager.scanStatusKind(), ScanStatus::Idle, 10000);
    QCOMPARE(manager.currentScanningFile(), QString());
    QCOMPARE(manager.loadedSongs(), publishedFromCache);
    Q_UNUSED(folder);
}

void AutoLoadTest::rescanFindingANewFilePublishesAndSaves()
{
    const QString folder = chooseMusicFolder({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    // A cached song whose file never existed; the rescan must drop it.
    const QString gone = folder + QStringLiteral("/gone.mp3");
    const auto cachedSong = [](const QString &path) {
        // Cached entries carry the title "cached" and artist Old, so scanned songs, titled Tone
        // after the template, can be told apart from them.
        return Song(QStringLiteral("cached"), QStringLiteral("Old"), QStringLiteral("Old"), 1, 0, {}, 1, path,
                    Song::defaultCover);
    };
    QString error;
    QVERIFY(m_cache.save({cachedSong(folder + QStringLiteral("/a.mp3")), cachedSong(gone),
                          cachedSong(folder + QStringLiteral("/b.mp3"))},
                         folder, &error));
    const QString added = addSong(folder, QStringLiteral("c.mp3"));

    DataManager manager(SecurityScopeManager::shared());
    QList<QUuid> cachedIds;
    // Records the ids from the first publication, which is the cache's.
    connect(&manager, &DataManager::loadedSongsChanged, this, [&] {
        if (cachedIds.isEmpty())
            for (const Song &song : manager.loadedSongs())
                cachedIds.append(song.id());
    });
    waitForLoad(manager);

    QCOMPARE(manager.currentScanningFile(), QStringLiteral("发现 1 首新歌曲"));
    // The complete scan result, with new tags and new ids; the gone file has left the list...
    const QStringList scanned{folder + QStringLiteral("/a.mp3"), folder + QStringLiteral("/b.mp3"), added};
    QCOMPARE(pathsOf(manager.loadedSongs()), scanned);
    for (const Song &song : manager.loadedSongs()) {
        QVERIFY(!cachedIds.contains(song.id()));
        QCOMPARE(song.title(), QStringLiteral("Tone"));
    }
    // ...and the cache, which now holds the scan result alone.
    const QList<Song> cached = m_cache.readSongs().value;
    QCOMPARE(pathsOf(cached), scanned);
    for (const Song &song : cached)
        QCOMPARE(song.title(), QStringLiteral("Tone"));
    // Three songs: a, b and the new c, without gone.
    QCOMPARE(m_cache.readInfo().value.songCount, 3);
}

// A folder tended by hand between launches: the first launch scans it and writes the cache, the
// change is made, the second launch shows the cache and rescans, and the third shows what the
// second left in the cache. Songs are "file name=title".
void AutoLoadTest::libraryAcrossLaunches_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("library"); // after the change, in the list and in the cache
    QTest::addColumn<QString>("status");      // the second launch's final status text
    QTest::addColumn<bool>("written");        // whether the second launch rewrote the cache

    const QStringList four{QStringLiteral("s1.mp3=Song 1"), QStringLiteral("s2.mp3=Song 2"),
                           QStringLiteral("s3.mp3=Song 3"), QStringLiteral("s4.mp3=Song 4")};
    const QString noneNew = QStringLiteral("没有发现新文件");
    const QString oneNew = QStringLiteral("发现 1 首新歌曲");
    // Deleting s4 rewrites the cache but leaves no new song to report.
    QTest::newRow("a file deleted") << "delete" << four.mid(0, 3) << noneNew << true;
    // A rename reads as a new file: r4 is reported as new and the entry for s4 goes.
    QTest::newRow("a file renamed") << "rename" << (four.mid(0, 3) << QStringLiteral("r4.mp3=Song 4")) << oneNew << true;
    // The bytes are rewritten in place with a new title, so nothing new is reported, yet the cache
    // is rewritten with that title.
    QTest::newRow("a file retagged in place")
        << "retag"
        << QStringList{four.at(0), QStringLiteral("s2.mp3=New Title"), four.at(2), four.at(3)} << noneNew << true;
    QTest::newRow("a file added") << "add" << (QStringList(four) << QStringLiteral("s5.mp3=Song 5")) << oneNew << true;
    // This row deletes s1, not s4, and adds s5.
    QTest::newRow("a deletion and an addition at once")
        << "delete and add" << (four.mid(1) << QStringLiteral("s5.mp3=Song 5")) << oneNew << true;
    // Nothing to write: one publication, the cache's, and both documents untouched.
    QTest::newRow("nothing changed") << "none" << four << noneNew << false;
    // A drive mounted again (another device, exFAT's fresh inodes) is the same folder: the cache
    // shows and the rescan finds nothing to write.
    QTest::newRow("the folder under new device and inode numbers") << "renumbered" << four << noneNew << false;
    // The second launch goes without a folder: no scan, the cache as it was, the choice kept.
    QTest::newRow("the folder away for one launch") << "away" << four << QString() << false;
    // So does a mount point standing empty while its drive is out: an empty scan of it would
    // have wiped the drive's library.
    QTest::newRow("an empty folder in its place for one launch") << "stand-in" << four << QString() << false;
}

void AutoLoadTest::libraryAcrossLaunches()
{
    QFETCH(QString, change);
    QFETCH(QStringList, library);
    QFETCH(QString, status);
    QFETCH(bool, written);
    // Sorted to match describe(), which sorts its own output.
    library.sort();

    const QString folder = newFolder({});
    // Songs 1 to 4 are copied from titled files made once, so each keeps its own title.
    for (int i = 1; i <= 4; ++i)
        QVERIFY(QFile::copy(titledSong(QStringLiteral("Song %1").arg(i)), folder + QStringLiteral("/s%1.mp3").arg(i)));
    // Chosen on the shared keeper; each launch's own keeper then restores this folder.
    QVERIFY(SecurityScopeManager::shared().setMusicFolder(QUrl::fromLocalFile(folder)));
    const auto describe = [&folder](const QList<Song> &songs) {
        QStringList described;
        for (const Song &song : songs)
            described << QFileInfo(song.filePath()).fileName() + QLatin1Char('=') + song.title();
        described.sort();
        // Added after sorting, so any song outside the folder shows up as an extra entry at the
        // end.
        for (const Song &song : songs) {
            if (QFileInfo(song.filePath()).path() != folder)
                described << QStringLiteral("outside the folder: ") + song.filePath();
        }
        return described;
    };
    const auto file = [&folder](const QString &name) { return folder + QLatin1Char('/') + name; };

    const Launch first = launch();
    QVERIFY(first.folderKnown);
    QCOMPARE(first.published.size(), 4);
    QCOMPARE(m_cache.readSongs().value.size(), 4);
    // The first launch's documents and their times, for the rows that must leave them untouched.
    const QByteArray libraryBytes = readFile(m_cache.libraryPath());
    const QByteArray infoBytes = readFile(m_cache.infoPath());
    const QDateTime libraryModified = QFileInfo(m_cache.libraryPath()).lastModified();
    const QDateTime infoModified = QFileInfo(m_cache.infoPath()).lastModified();

    // The delete row removes s4, and the delete-and-add row removes s1.
    if (change.contains(QLatin1String("delete")))
        QVERIFY(QFile::remove(file(change == QLatin1String("delete") ? QStringLiteral("s4.mp3") : QStringLiteral("s1.mp3"))));
    if (change.contains(QLatin1String("add")))
        QVERIFY(QFile::copy(titledSong(QStringLiteral("Song 5")), file(QStringLiteral("s5.mp3"))));
    if (change == QLatin1String("rename"))
        QVERIFY(QFile::rename(file(QStringLiteral("s4.mp3")), file(QStringLiteral("r4.mp3"))));
    if (change == QLatin1String("retag")) // the same file, its bytes rewritten with the new title
        QVERIFY(AudioFixtures::writeFile(file(QStringLiteral("s2.mp3")), readFile(titledSong(QStringLiteral("New Title")))));
    const bool folderOut = change == QLatin1String("away") || change == QLatin1String("stand-in");
    if (folderOut)
        QVERIFY(QDir().rename(folder, folder + QStringLiteral("-away")));
    if (change == QLatin1String("stand-in"))
        QVERIFY(QDir().mkdir(folder));
    if (change == QLatin1String("renumbered")) {
        // Raises the stored bookmark's device and inode numbers by one, so they no longer match
        // the folder.
        QJsonObject bookmark = QJsonDocument::fromJson(UserDefaults::value(SecurityScopeManager::bookmarkKey).toByteArray()).object();
        bookmark.insert(QStringLiteral("device"), bookmark.value(QStringLiteral("device")).toInteger() + 1);
        bookmark.insert(QStringLiteral("inode"), bookmark.value(QStringLiteral("inode")).toInteger() + 1);
        UserDefaults::setValue(SecurityScopeManager::bookmarkKey, QJsonDocument(bookmark).toJson(QJsonDocument::Compact));
    }

    const Launch second = launch();
    QCOMPARE(second.folderKnown, !folderOut);
    if (second.folderKnown) {
        QCOMPARE(describe(second.firstPublished), describe(first.published)); // the cache, shown first
        QCOMPARE(describe(second.published), library);
        QCOMPARE(second.albumSongs, library.size());
        // Two publications when the rescan rewrote the list, one when only the cache was shown.
        QCOMPARE(second.publications, written ? 2 : 1);
        QCOMPARE(second.status, status);
        QCOMPARE(second.console.contains(QStringLiteral("发现 1 首新歌曲")), status == QStringLiteral("发现 1 首新歌曲"));
    } else {
        // With the folder out, nothing is published, and the stored path and bookmark stay for the
        // next launch.
        QCOMPARE(second.publications, 0);
        QVERIFY2(second.console.contains(QStringLiteral("[Security] Keeping bookmark - the folder will be tried again at "
                                                        "the next launch")),
                 qPrintable(second.console.join(QLatin1Char('\n'))));
        QCOMPARE(UserDefaults::value(SecurityScopeManager::folderPathKey).toString(), folder);
        QVERIFY(UserDefaults::contains(SecurityScopeManager::bookmarkKey));
        QVERIFY(change != QLatin1String("stand-in") || QDir().rmdir(folder));
        QVERIFY(QDir().rename(folder + QStringLiteral("-away"), folder));
    }
    // In every row the cache ends up holding the library the row expects, whether it was rewritten
    // or not.
    QCOMPARE(describe(m_cache.readSongs().value), library);
    QCOMPARE(m_cache.readInfo().value.songCount, library.size());
    // The save message appears exactly when the row says the cache is written.
    QCOMPARE(second.console.contains(QStringLiteral("已缓存 %1 首歌曲到本地").arg(library.size())), written);
    if (!written) {
        // Rows that write nothing keep both documents byte for byte and with their modification
        // times.
        QCOMPARE(readFile(m_cache.libraryPath()), libraryBytes);
        QCOMPARE(readFile(m_cache.infoPath()), infoBytes);
        QCOMPARE(QFileInfo(m_cache.libraryPath()).lastModified(), libraryModified);
        QCOMPARE(QFileInfo(m_cache.infoPath()).lastModified(), infoModified);
    }

    // The next launch reads the library from the cache, and its rescan finds nothing to change.
    const QByteArray cachedBytes = readFile(m_cache.libraryPath());
    const Launch third = launch();
    QVERIFY(third.folderKnown);
    QVERIFY2(third.console.contains(QStringLiteral("从缓存加载了 %1 首歌曲").arg(library.size())),
             qPrintable(third.console.join(QLatin1Char('\n'))));
    QCOMPARE(describe(third.firstPublished), library);
    // One publication, the cache's, with nothing for the rescan to change.
    QCOMPARE(third.publications, 1);
    QCOMPARE(third.status, QStringLiteral("没有发现新文件"));
    QCOMPARE(readFile(m_cache.libraryPath()), cachedBytes);
}

// A folder on a real drive, unmounted between launches and mounted again as users' drives come
// back: an ext4 drive on another device, an exFAT one whose folders get fresh inodes, and a fixed
// mount point that stands empty for one launch while its drive is out. Songs are three copies of
// one short song.
void AutoLoadTest::libraryOnARemountedDrive_data()
{
    QTest::addColumn<MountedDrive::FileSystem>("fileSystem");
    QTest::addColumn<QString>("folderOnDrive"); // the chosen folder, inside the drive
    QTest::addColumn<QString>("remount");

    QTest::newRow("ext4 drive on another device") << MountedDrive::FileSystem::Ext4 << "Music" << "another device";
    QTest::newRow("exFAT drive plugged in again") << MountedDrive::FileSystem::ExFat << "Music" << "same device";
    QTest::newRow("fixed mount point, empty for one launch") << MountedDrive::FileSystem::Ext4 << "" << "after a launch without";
}

void AutoLoadTest::libraryOnARemountedDrive()
{
    QFETCH(MountedDrive::FileSystem, fileSystem);
    QFETCH(QString, folderOnDrive);
    QFETCH(QString, remount);
    // Skipped where drives cannot be made, such as without root or when a tool is not installed.
    if (const QString problem = MountedDrive::problem(fileSystem); !problem.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no real drive: ") + problem));

    const QString place = newFolder({});
    const QString mountPoint = place + QStringLiteral("/mnt");
    QVERIFY(QDir().mkdir(mountPoint));
    // A local object, so it unmounts and detaches whatever it set up when the function returns,
    // whether the test passed, failed or was skipped.
    MountedDrive drive(fileSystem, place + QStringLiteral("/drive.img"), mountPoint);
    QString error;
    // A machine may keep loop devices or mounts from its root (a container): nothing to try there.
    if (!drive.create(&error) || !drive.mount(&error))
        QSKIP(qPrintable(QStringLiteral("no drive can be mounted here: ") + error));
    // Another folder first, so that on exFAT the chosen one is numbered apart from its next mount.
    QVERIFY(QDir(mountPoint).mkdir(QStringLiteral("Podcasts")));
    // The fixed-mount-point row chooses the mount point itself; the other rows choose a folder
    // inside the drive.
    const QString folder = folderOnDrive.isEmpty() ? mountPoint : mountPoint + QLatin1Char('/') + folderOnDrive;
    QVERIFY(QDir().mkpath(folder));
    for (int i = 1; i <= 3; ++i)
        addSong(folder, QStringLiteral("s%1.mp3").arg(i));
    QVERIFY(SecurityScopeManager::shared().setMusicFolder(QUrl::fromLocalFile(folder)));
    // Read before the first launch, to compare with the folder's numbers after the remount.
    const auto chosenIdentity = identityOf(folder);

    const Launch first = launch();
    QVERIFY(first.folderKnown);
    QCOMPARE(first.published.size(), 3);
    const QByteArray cachedBytes = readFile(m_cache.libraryPath());
    QCOMPARE(m_cache.readSongs().value.size(), 3);
    // The bookmark the first launch left, which the launch without the drive must not change.
    const QVariant bookmark = UserDefaults::value(SecurityScopeManager::bookmarkKey);
    QVERIFY2(drive.unmount(&error), qPrintable(error));

    if (remount == QLatin1String("after a launch without")) {
        // The drive is out: the mount point stands empty. Nothing is scanned, the cache stays.
        const Launch without = launch();
        QVERIFY(!without.folderKnown);
        QCOMPARE(without.publications, 0);
        QVERIFY2(without.console.contains(QStringLiteral("[Security] Music folder stands empty, its drive may not be mounted: ")
                                          + folder),
                 qPrintable(without.console.join(QLatin1Char('\n'))));
        QCOMPARE(readFile(m_cache.libraryPath()), cachedBytes);
        QCOMPARE(UserDefaults::value(SecurityScopeManager::bookmarkKey), bookmark);
        QCOMPARE(UserDefaults::value(SecurityScopeManager::folderPathKey).toString(), folder);
    }
    // Only this row mounts from a second loop device; the other rows mount the first device again.
    if (remount == QLatin1String("another device"))
        QVERIFY2(drive.attachAgain(&error), qPrintable(error));
    QVERIFY2(drive.mount(&error), qPrintable(error));
    const auto remountedIdentity = identityOf(folder);
    QVERIFY(remountedIdentity);
    if (remount != QLatin1String("after a launch without")) // what the row is about
        QVERIFY(remountedIdentity != chosenIdentity);

    const Launch second = launch();
    QVERIFY2(second.folderKnown, qPrintable(second.console.join(QLatin1Char('\n'))));
    // The new launch's keeper must restore the folder despite its new numbers, and the cache must
    // show with nothing new found.
    QVERIFY(second.console.contains(QStringLiteral("[Security] Restored access to: ") + folder));
    QVERIFY(second.console.contains(QStringLiteral("从缓存加载了 3 首歌曲")));
    QCOMPARE(second.published.size(), 3);
    QCOMPARE(second.status, QStringLiteral("没有发现新文件"));
    QCOMPARE(readFile(m_cache.libraryPath()), cachedBytes);
    // The bookmark stored after the second launch resolves and is not stale.
    const auto renewed = FolderBookmark::resolve(UserDefaults::value(SecurityScopeManager::bookmarkKey).toByteArray(), nullptr);
    QVERIFY(renewed && !renewed->stale);
}

void AutoLoadTest::rescanFailureKeepsTheCachedList()
{
    // The cached song lives in another folder, so it exists and passes validation while the chosen
    // folder cannot be listed.
    const QString elsewhere = newFolder({QStringLiteral("kept.mp3")});
    const QString folder = chooseMusicFolder({});
    QString error;
    QVERIFY(m_cache.save({Song(QStringLiteral("kept"), {}, {}, 0, 0, {}, 1, elsewhere + QStringLiteral("/kept.mp3"),
                               Song::defaultCover)},
                         folder, &error));
    const QByteArray cachedBytes = readFile(m_cache.libraryPath());
    turnFolderIntoFile(folder);
    // A known time, which the failed rescan must leave as it is.
    UserDefaults::setValue(lastScanTimeKey, 42.0);

    DataManager manager(SecurityScopeManager::shared());
    ConsoleCapture console;
    waitForLoad(manager);

    QCOMPARE(manager.scanStatusKind(), ScanStatus::Failed);
    QCOMPARE(manager.currentScanningFile(), QStringLiteral("增量扫描失败"));
    QCOMPARE(manager.loadedSongs().size(), 1);
    QCOMPARE(manager.loadedSongs().first().title(), QStringLiteral("kept"));
    QCOMPARE(readFile(m_cache.libraryPath()), cachedBytes);
    QCOMPARE(lastScanTime(), 42.0);
    const QStringList lines = console.finish();
    // The failure line, or an empty string when none was printed, which then fails the check
    // below.
    const QString failure = lines.filter(QStringLiteral("增量扫描失败: ")).value(0);
    // The line must give a permission error and end with the folder path.
    QVERIFY2(failure.startsWith(QStringLiteral("增量扫描失败: 权限错误: ")) && failure.endsWith(folder),
             qPrintable(lines.join(QLatin1Char('\n'))));
}

void AutoLoadTest::fullScanFallbackFailure()
{
    // No cache exists after init(), so the load falls back to a full scan of a folder turned into
    // a file; the scan fails with nothing published and the loading flag down.
    const QString folder = chooseMusicFolder({});
    turnFolderIntoFile(folder);

    DataManager manager(SecurityScopeManager::shared());
    ConsoleCapture console;
    waitForLoad(manager);

    QCOMPARE(manager.scanStatusKind(), ScanStatus::Failed);
    QVERIFY(manager.scanErrorText().startsWith(QStringLiteral("权限错误: ")));
    QVERIFY(manager.scanErrorText().endsWith(folder));
    QVERIFY(manager.loadedSongs().isEmpty());
    QVERIFY(!manager.isLoadingCache());
    const QStringList lines = console.finish();
    QVERIFY(lines.contains(QStringLiteral("缓存文件不存在，跳过缓存加载")));
    QVERIFY(lines.contains(QStringLiteral("缓存无效或不存在，执行完整扫描...")));
    QVERIFY2(lines.contains(QStringLiteral("完整扫描失败: ") + manager.scanErrorText()),
             qPrintable(lines.join(QLatin1Char('\n'))));
}

void AutoLoadTest::forceRefreshRebuildsTheCache()
{
    const QString folder = chooseMusicFolder({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    DataManager manager(SecurityScopeManager::shared());
    waitForLoad(manager);
    const QList<Song> before = manager.loadedSongs();
    QString error;
    // A stale cache of another folder goes first; the scan writes a new pair.
    QVERIFY(m_cache.save({}, QStringLiteral("/elsewhere"), &error));
    UserDefaults::setValue(lastScanTimeKey, 1.0);

    bool done = false;
    manager.forceRefresh([&done] { done = true; });
    QCOMPARE(lastScanTime(), 0.0); // cleared while the scan runs
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);

    QCOMPARE(manager.scanStatusKind(), ScanStatus::Completed);
    QCOMPARE(pathsOf(manager.loadedSongs()), pathsOf(before));
    // The same files, but no song equals one from before, so the refresh publishes new Song
    // values.
    for (const Song &song : manager.loadedSongs())
        QVERIFY(!before.contains(song));
    // A new pair is written for the chosen folder, replacing the one for /elsewhere.
    QCOMPARE(m_cache.readInfo().value.folderPath, folder);
    QCOMPARE(pathsOf(m_cache.readSongs().value), pathsOf(before));
    QVERIFY(lastScanTime() > 1.0);
}

void AutoLoadTest::forceRefreshFailure_data()
{
    // Whether something writes a newer scan time while the refresh runs.
    QTest::addColumn<bool>("scanCompletesMeanwhile");
    QTest::newRow("remembered time put back") << false;
    QTest::newRow("a newer time is kept") << true;
}

void AutoLoadTest::forceRefreshFailure()
{
    QFETCH(bool, scanCompletesMeanwhile);
    const QString folder = chooseMusicFolder({});
    turnFolderIntoFile(folder);
    auto manager = std::make_unique<DataManager>(SecurityScopeManager::shared());
    waitForLoad(*manager); // the automatic load fails on the same folder
    // The time the refresh clears at its start and puts back when it fails.
    UserDefaults::setValue(lastScanTimeKey, 500.25);

    bool done = false;
    manager->forceRefresh([&done] { done = true; });
    QVERIFY(!done); // the folder exists, so the scan starts and fails on its worker
    QCOMPARE(lastScanTime(), 0.0);
    if (scanCompletesMeanwhile)
        UserDefaults::setValue(lastScanTimeKey, 900.5); // as another scan's completion would
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);

    QCOMPARE(manager->scanStatusKind(), ScanStatus::Failed);
    // A failed refresh restores the time it remembered, unless another time was written in the
    // meantime.
    QCOMPARE(lastScanTime(), scanCompletesMeanwhile ? 900.5 : 500.25);
    // Both cache documents stay deleted after the failure.
    QVERIFY(!m_cache.libraryExists() && !m_cache.infoExists());
}

// Runs without a GUI application; there is still an event loop for the queued loads and signals.
QTEST_GUILESS_MAIN(AutoLoadTest)
#include "tst_autoload.moc"
