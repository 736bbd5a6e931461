/*
 * Tests the library manager of a music player. It covers restoring a stored folder at launch,
 * grouping songs into albums, the order of change signals, scan failures, progress and caching,
 * and scans that lose their folder, are abandoned, or meet an application quit. Metadata reading
 * is replaced through MetadataSources::setFactory with fake sources. Gated fakes park a worker
 * thread on a semaphore, so a test can act while a scan sits inside a file. Most tests share one
 * manager made in initTestCase and run in declared order, so the chosen folder and the library
 * carry over from test to test, while cleanup clears the fake factory after each one. The restore
 * tests run this same binary again as a child process, steered by an environment variable.
 */
#include "AudioFixtures.h"
#include "Console.h"
#include "DataManager.h"
#include "FolderBookmark.h"
#include "Paths.h"
#include "SecurityScopeManager.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "tst_flacogg_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>

using ScanResult = std::optional<std::optional<MusicScanError>>;

namespace {

// When this variable is set, main runs childMain instead of the tests. Its value names the stored
// state the child prepares: pathOnly, bookmark, away, or anything else for nothing stored.
const char *childModeVariable = "QUAVERMILL_DATAMANAGER_CHILD";

// Every file reads as an untagged one-second song, but only once the gate is opened; the gate
// stays open after that. Counts the files read and notes when the last scanner let it go.
struct Gate
{
    // The semaphore starts with no permits, so every read blocks until open() releases one. Each
    // read takes the permit and gives it straight back, so after one open the count stays at one
    // and later reads pass without waiting.
    QSemaphore permits;
    // This counter is raised before the wait, so it counts reads that have entered a file,
    // including one still blocked at the gate. Tests poll it to know the worker is parked inside
    // the first file.
    std::atomic_int reads{0};
    void open() { permits.release(); }
};

// This type is used only for its lifetime. The gated factory's lambda captures a shared_ptr to it,
// so a weak_ptr to it expires only when every copy of that factory is gone, including one held by
// a scanner on a worker thread.
struct Sentinel
{
};

// The sentinel is captured but never touched. Capturing it ties its lifetime to the lifetime of
// every copy of the returned factory.
MetadataSourceFactory gatedFactory(const std::shared_ptr<Gate> &gate, const std::shared_ptr<Sentinel> &sentinel)
{
    return [gate, sentinel](const OpenedAudioFile &) -> std::unique_ptr<MetadataSource> {
        // The read is counted before blocking, so a test sees 1 while the first file is still held
        // at the gate.
        ++gate->reads;
        // Acquiring and then releasing leaves the permit count unchanged. Once the gate is open,
        // every later read, on any thread, passes straight through.
        gate->permits.acquire();
        gate->permits.release();
        Fixtures::SourceReport report;
        // Only the duration is reported; every other field of the report keeps its default, so
        // each file becomes an untagged song.
        report.duration = MetadataLoad<double>::success(1.0);
        return std::make_unique<Fixtures::FakeMetadataSource>(report);
    };
}

// This factory yields the same untagged one-second song with no waiting. Tests use it where a scan
// should simply run to its end.
MetadataSourceFactory instantFactory()
{
    Fixtures::SourceReport report;
    report.duration = MetadataLoad<double>::success(1.0);
    return Fixtures::reporting(report);
}

// Every file reads as an untagged one-second song; at the first file the scanned folder moves away,
// and with `replaced` an empty folder takes its path.
MetadataSourceFactory folderLosingFactory(const QString &folder, bool replaced)
{
    // The flag is shared by every copy of the factory, so only the first source it builds moves
    // the folder. exchange returns the old value, so exactly one call sees false even if sources
    // are built on several threads.
    auto moved = std::make_shared<std::atomic_bool>(false);
    return [folder, replaced, moved](const OpenedAudioFile &) -> std::unique_ptr<MetadataSource> {
        if (!moved->exchange(true)) {
            // The folder is renamed to the same path plus " moved", which takes its files out of
            // the scanned path. With replaced, an empty folder is then created at the old path, so
            // the path exists but holds another folder. A failure only logs a warning, and the
            // test's later checks report it.
            if (!QDir().rename(folder, folder + QStringLiteral(" moved")) || (replaced && !QDir().mkdir(folder)))
                qWarning("the folder could not be moved");
        }
        Fixtures::SourceReport report;
        report.duration = MetadataLoad<double>::success(1.0);
        return std::make_unique<Fixtures::FakeMetadataSource>(report);
    };
}

Song song(const QString &album, const QString &artist, qint64 track, const QString &cover, const QString &title)
{
    // The helper takes the album first, while the Song constructor takes title, artist, album. The
    // file path is built from the title under /m/, so songs with different titles get different
    // paths.
    return Song(title, artist, album, track, 0, QStringLiteral("Pop"), 60, QStringLiteral("/m/") + title + QStringLiteral(".mp3"),
                cover);
}

// "title;artist;cover;song titles in order"
QString describe(const Album &album)
{
    // The result is one line per album, for example "X;A;c.jpg;first0,second0,t1,t3", where the
    // titles follow the album's own song order.
    QStringList titles;
    for (const Song &s : album.songs())
        titles << s.title();
    return album.title() + QLatin1Char(';') + album.artist() + QLatin1Char(';') + album.coverImage() + QLatin1Char(';')
        + titles.join(QLatin1Char(','));
}

QStringList touchFiles(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Names are zero-padded to two digits (file00.mp3, file01.mp3, …), so they sort in
        // creation order up to 100 files. The files are left empty because the fake factories
        // never read their contents.
        paths << folder + QStringLiteral("/file%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        AudioFixtures::writeFile(paths.last(), QByteArray());
    }
    // The paths are returned in creation order. Callers slice this list to pick which files a
    // cache already knows.
    return paths;
}

// The child process: one construction under the stored state its mode names.
int childMain(int argc, char **argv)
{
    // The child makes its own application and TestEnvironment, so each restore row starts from a
    // fresh process and its own stored state, and the folder lies under this environment's root.
    QCoreApplication app(argc, argv);
    TestEnvironment environment;
    const QString mode = qEnvironmentVariable(childModeVariable);
    const QString folder = environment.root() + QStringLiteral("/Music");
    QDir().mkpath(folder);
    if (mode == QLatin1String("pathOnly")) {
        UserDefaults::setValue(SecurityScopeManager::folderPathKey, folder);
    } else if (mode == QLatin1String("bookmark") || mode == QLatin1String("away")) {
        QString error;
        // For bookmark and away, both keys are stored, so keys reads 2 whether or not the folder
        // is found at construction.
        UserDefaults::setValue(SecurityScopeManager::bookmarkKey, *FolderBookmark::create(folder, &error));
        UserDefaults::setValue(SecurityScopeManager::folderPathKey, folder);
        // As a drive not mounted at this launch.
        if (mode == QLatin1String("away"))
            QDir().rename(folder, folder + QStringLiteral("-away"));
    }
    // Storing false here lets the parent see that construction writes the switch back: the state
    // line reads the stored value after the manager exists.
    UserDefaults::setValue(QStringLiteral("AutoScanEnabled"), false);
    // The "<folder>" prefix is eight characters, which the parent strips with mid(8). The parent
    // needs this line because the path is only known inside the child.
    Console::printLine(QStringLiteral("<folder>") + folder);
    // The folder keeper restores its folder when it is made, before the manager reads it.
    const DataManager manager(SecurityScopeManager::shared());
    // This line must come last, since the parent takes it with takeLast. Booleans print as 0 or 1,
    // and keys is the sum of two of them, so it lies between 0 and 2.
    Console::printLine(QStringLiteral("<state>path=%1 loading=%2 auto=%3 stored=%4 keys=%5")
                           .arg(manager.musicFolderPathText())
                           .arg(manager.isLoadingCache())
                           .arg(manager.isAutoScanEnabled())
                           .arg(UserDefaults::value(QStringLiteral("AutoScanEnabled")).toBool())
                           .arg(UserDefaults::contains(SecurityScopeManager::bookmarkKey)
                                + UserDefaults::contains(SecurityScopeManager::folderPathKey)));
    return 0;
}

} // namespace

// The slots run in declared order and most share m_manager. The quit slots stay last, as the
// existing comment below explains.
class TestDataManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void restoreAtConstruction_data();
    void restoreAtConstruction();
    void albumGrouping_data();
    void albumGrouping();
    void songsAreAnnouncedBeforeAlbums();
    void scansWithoutFolderThrow();
    void refusedChoiceKeepsTheFolder();
    void folderScanOfRealFiles();
    void fullScanProgressAndCache();
    void scanWithoutAccessThrows();
    void failedScanKeepsTheLibrary();
    void scanThatLosesItsFolderFails_data();
    void scanThatLosesItsFolderFails();
    void scanOfAnAbandonedFolderIsDropped();
    void resetWaitsForNoNewerScan();
    void coverLeftoversAreRemovedAtStart();
    void progressReachesTheMainThreadInOrder();
    void destructionDoesNotWaitForTheWorker();
    // A quit closes the manager's line to its workers for good: these come last, and the later
    // ones scan through a manager of their own.
    void quitStopsTheScanAtTheNextFile();
    void quitWaitsForTheWorkerToLeaveItsFile();
    void quitDoesNotWaitForAWorkerStuckInAFile();

private:
    // A folder of three files whose reads wait at the gate; the sentinel lives as long as a
    // scanner (and so its worker) holds the factory.
    struct GatedScan
    {
        // The gate is shared with the factory's lambda, so the test and the worker use the same
        // semaphore and counter.
        std::shared_ptr<Gate> gate;
        // This weak_ptr expires once no scanner still holds the gated factory, which tells the
        // test that the worker has let go of it.
        std::weak_ptr<Sentinel> workerAlive;
    };
    GatedScan prepareGatedScan();
    void chooseFolder(const QString &path);
    ScanResult fullScan();

    // The environment is made before any manager, because a manager reads stored settings when it
    // is constructed.
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<DataManager> m_manager;
    // The music folder is kept as a member so it outlives the body of the test. Assigning a new
    // one deletes the previous temporary folder.
    std::unique_ptr<QTemporaryDir> m_music;
};

void TestDataManager::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    // Made before any folder is chosen in this process, so it starts without an automatic load.
    m_manager = std::make_unique<DataManager>(SecurityScopeManager::shared());
    QVERIFY(!m_manager->hasMusicFolder());
}

void TestDataManager::cleanup()
{
    // The factory is cleared after every test, so a gated or folder-moving fake from one test
    // never reaches the next.
    MetadataSources::setFactory({});
}

void TestDataManager::chooseFolder(const QString &path)
{
    // setMusicFolder returns an error only on refusal. The path is applied later through the event
    // loop, so the test waits for the path text to change rather than reading it at once.
    QVERIFY(!m_manager->setMusicFolder(QUrl::fromLocalFile(path)));
    QTRY_COMPARE(m_manager->musicFolderPathText(), path);
}

// This helper turns the callback of performFullScan into a blocking call. An empty outer optional
// means the callback never ran within 30 s, and the inner optional carries the error if there was
// one.
ScanResult TestDataManager::fullScan()
{
    // The result is returned as it stands after a timeout, so the callers' checks on it fail
    // rather than hang.
    ScanResult result;
    m_manager->performFullScan([&result](const std::optional<MusicScanError> &error) { result = error; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 30000))
        qWarning("the scan did not end");
    return result;
}

void TestDataManager::restoreAtConstruction_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("restored");
    // Each row gives the exact console lines expected, with <folder> for the path, plus whether
    // the folder was restored.
    QTest::addColumn<int>("keysStored"); // of the bookmark and the path, after construction
    // With nothing stored, the manager logs its attempt, an empty security-manager URL, and no
    // saved path, and leaves both keys unset.
    QTest::newRow("first launch") << QStringLiteral("nothing")
                                  << QStringList{QStringLiteral("[DataManager] Attempting to restore folder access..."),
                                                 QStringLiteral("[DataManager] ⚠️ SecurityScopeManager.musicFolderURL 为 nil"),
                                                 QStringLiteral("[DataManager] ℹ️ UserDefaults 中没有保存的文件夹路径")}
                                  << false << 0;
    // This log line is shared by every row where a path is stored but no folder comes back at
    // construction.
    const QString savedButNotRestored =
        QStringLiteral("[DataManager] ⚠️ UserDefaults 中有保存的路径: <folder>，但 SecurityScopeManager 未能恢复");
    // With only a path stored, the security manager has nothing to restore from, so the manager
    // reports the saved path as unrestored and leaves the single key in place.
    QTest::newRow("path without bookmark")
        << QStringLiteral("pathOnly")
        << QStringList{QStringLiteral("[DataManager] Attempting to restore folder access..."),
                       QStringLiteral("[DataManager] ⚠️ SecurityScopeManager.musicFolderURL 为 nil"), savedButNotRestored}
        << false << 1;
    // With a bookmark stored, the security manager's restore line comes first, because it restores
    // when it is created, before the manager makes its attempt.
    QTest::newRow("saved folder") << QStringLiteral("bookmark")
                                  << QStringList{QStringLiteral("[Security] Restored access to: <folder>"),
                                                 QStringLiteral("[DataManager] Attempting to restore folder access..."),
                                                 QStringLiteral("[DataManager] ✅ 已从 SecurityScopeManager 恢复文件夹路径: <folder>")}
                                  << true << 2;
    // No folder for this run, and no automatic load; the choice stays for the next launch.
    QTest::newRow("saved folder away")
        << QStringLiteral("away")
        << QStringList{QStringLiteral("[Security] Music folder path no longer exists: <folder>"),
                       QStringLiteral("[Security] Keeping bookmark - the folder will be tried again at the next launch"),
                       QStringLiteral("[DataManager] Attempting to restore folder access..."),
                       QStringLiteral("[DataManager] ⚠️ SecurityScopeManager.musicFolderURL 为 nil"), savedButNotRestored}
        << false << 2;
}

void TestDataManager::restoreAtConstruction()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, lines);
    QFETCH(bool, restored);
    QFETCH(int, keysStored);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childModeVariable), mode);
    child.setProcessEnvironment(environment);
    // The child runs this same executable with no arguments. main sees the variable in the child's
    // environment and enters childMain instead of running the tests.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // Empty lines are dropped, so only printed lines remain, in the order the child wrote them.
    QStringList output = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At least the folder line and the state line must be present before either is taken off the
    // list.
    QVERIFY(output.size() >= 2);
    const QString folder = output.takeFirst().mid(8);
    const QString state = output.takeLast();
    // After the placeholder is filled, the lines between the first and the last must match the
    // expected ones exactly and in the same order.
    lines.replaceInStrings(QStringLiteral("<folder>"), folder);
    QCOMPARE(output, lines);
    // The automatic-load switch is stored true at every construction, whatever was stored.
    QCOMPARE(state, QStringLiteral("<state>path=%1 loading=%2 auto=1 stored=1 keys=%3")
                        .arg(restored ? folder : QString())
                        .arg(int(restored))
                        .arg(keysStored));
}

void TestDataManager::albumGrouping_data()
{
    QTest::addColumn<QList<Song>>("songs");
    QTest::addColumn<QStringList>("albums");
    const QString cover = QStringLiteral("c.jpg");

    // The tracks 3, 0, 1, 0 sort to 0, 0, 1, 3. The two track-0 songs keep their list order, which
    // gives first0, second0, t1, t3.
    QTest::newRow("track order, equal tracks keep list order")
        << QList<Song>{song(QStringLiteral("X"), QStringLiteral("A"), 3, cover, QStringLiteral("t3")),
                       song(QStringLiteral("X"), QStringLiteral("A"), 0, cover, QStringLiteral("first0")),
                       song(QStringLiteral("X"), QStringLiteral("A"), 1, cover, QStringLiteral("t1")),
                       song(QStringLiteral("X"), QStringLiteral("A"), 0, cover, QStringLiteral("second0"))}
        << QStringList{QStringLiteral("X;A;c.jpg;first0,second0,t1,t3")};
    // The first listed song has an empty cover, so the album gets default_album even though the
    // second song has c.jpg. The songs themselves are still ordered by track: b (1) before a (2).
    QTest::newRow("cover of the first listed song")
        << QList<Song>{song(QStringLiteral("X"), QStringLiteral("A"), 2, QString(), QStringLiteral("a")),
                       song(QStringLiteral("X"), QStringLiteral("A"), 1, cover, QStringLiteral("b"))}
        << QStringList{QStringLiteral("X;A;default_album;b,a")};
    // Album titles are compared by code point: uppercase before lowercase, and É (U+00C9) after
    // every ASCII letter. That gives Alpha, Zulu, alpha, beta, Émile.
    QTest::newRow("title order by scalar values")
        << QList<Song>{song(QStringLiteral("beta"), QStringLiteral("A"), 0, cover, QStringLiteral("1")),
                       song(QStringLiteral("Alpha"), QStringLiteral("A"), 0, cover, QStringLiteral("2")),
                       song(QStringLiteral("alpha"), QStringLiteral("A"), 0, cover, QStringLiteral("3")),
                       song(QStringLiteral("Émile"), QStringLiteral("A"), 0, cover, QStringLiteral("4")),
                       song(QStringLiteral("Zulu"), QStringLiteral("A"), 0, cover, QStringLiteral("5"))}
        << QStringList{QStringLiteral("Alpha;A;c.jpg;2"), QStringLiteral("Zulu;A;c.jpg;5"),
                       QStringLiteral("alpha;A;c.jpg;3"), QStringLiteral("beta;A;c.jpg;1"),
                       QStringLiteral("Émile;A;c.jpg;4")};
    QTest::newRow("case makes two albums")
        << QList<Song>{song(QStringLiteral("Hits"), QStringLiteral("Ann"), 0, cover, QStringLiteral("1")),
                       song(QStringLiteral("hits"), QStringLiteral("Ann"), 0, cover, QStringLiteral("2"))}
        << QStringList{QStringLiteral("Hits;Ann;c.jpg;1"), QStringLiteral("hits;Ann;c.jpg;2")};
    // The album "A-B" with artist "C" and the album "A" with artist "B-C" both join to "A-B-C", so
    // they form one album. That album takes the first song's names, and its tracks 1 then 2 give
    // the order 2,1.
    QTest::newRow("joined keys coincide")
        << QList<Song>{song(QStringLiteral("A-B"), QStringLiteral("C"), 2, cover, QStringLiteral("1")),
                       song(QStringLiteral("A"), QStringLiteral("B-C"), 1, cover, QStringLiteral("2"))}
        << QStringList{QStringLiteral("A-B;C;c.jpg;2,1")};
    // A precomposed é and an e followed by a combining accent land in one album. The album keeps
    // the first song's spelling.
    QTest::newRow("composition does not split an album")
        << QList<Song>{song(QStringLiteral("Caf\u00E9"), QStringLiteral("Ann"), 1, cover, QStringLiteral("1")),
                       song(QStringLiteral("Cafe\u0301"), QStringLiteral("Ann"), 2, cover, QStringLiteral("2"))}
        << QStringList{QStringLiteral("Caf\u00E9;Ann;c.jpg;1,2")};
    QTest::newRow("same album, other artist")
        << QList<Song>{song(QStringLiteral("Best"), QStringLiteral("Ann"), 0, cover, QStringLiteral("1")),
                       song(QStringLiteral("Best"), QStringLiteral("Bob"), 0, cover, QStringLiteral("2"))}
        << QStringList{QStringLiteral("Best;Ann;c.jpg;1"), QStringLiteral("Best;Bob;c.jpg;2")};
    QTest::newRow("empty") << QList<Song>{} << QStringList{};
}

void TestDataManager::albumGrouping()
{
    QFETCH(QList<Song>, songs);
    QFETCH(QStringList, albums);
    // The library is replaced with exactly these songs, kept in the order given.
    m_manager->updateLibrary(songs);
    QCOMPARE(m_manager->loadedSongs(), songs);
    QStringList described;
    for (const Album &album : m_manager->loadedAlbums())
        described << describe(album);
    // Albums of equal titles have no defined order.
    if (QTest::currentDataTag() == QByteArray("same album, other artist"))
        described.sort();
    QCOMPARE(described, albums);
    // Both list models follow each update, with one row per song and one row per album.
    QCOMPARE(m_manager->songModel()->rowCount(), songs.size());
    QCOMPARE(m_manager->albumModel()->rowCount(), albums.size());
}

void TestDataManager::songsAreAnnouncedBeforeAlbums()
{
    QStringList order;
    // Each lambda records the song and album counts at the moment its signal fires.
    const auto songs = connect(m_manager.get(), &DataManager::loadedSongsChanged, this, [&] {
        order << QStringLiteral("songs:%1/%2").arg(m_manager->loadedSongs().size()).arg(m_manager->loadedAlbums().size());
    });
    const auto albums = connect(m_manager.get(), &DataManager::loadedAlbumsChanged, this, [&] {
        order << QStringLiteral("albums:%1/%2").arg(m_manager->loadedSongs().size()).arg(m_manager->loadedAlbums().size());
    });
    // An empty update still emits both signals.
    m_manager->updateLibrary({});
    m_manager->updateLibrary({song(QStringLiteral("X"), QStringLiteral("A"), 1, QString(), QStringLiteral("1"))});
    disconnect(songs);
    disconnect(albums);
    // The pair "songs:1/0" shows that the songs signal fires after the songs are stored but before
    // the albums are rebuilt. The albums signal then sees both lists updated.
    QCOMPARE(order, (QStringList{QStringLiteral("songs:0/0"), QStringLiteral("albums:0/0"),
                                 QStringLiteral("songs:1/0"), QStringLiteral("albums:1/1")}));
    const QModelIndex first = m_manager->songModel()->index(0);
    // The role for the title is found by its exposed name rather than by a fixed number.
    QCOMPARE(first.data(m_manager->songModel()->roleNames().key("title")).toString(), QStringLiteral("1"));
    QCOMPARE(m_manager->albumModel()->index(0).data(AlbumListModel::CoverImageRole).toString(),
             QStringLiteral("default_album"));
}

// This test relies on no earlier test having chosen a folder in this process.
void TestDataManager::scansWithoutFolderThrow()
{
    QVERIFY(!m_manager->hasMusicFolder());
    QVERIFY(!m_manager->hasFolderAccess());
    QSignalSpy statusSpy(m_manager.get(), &DataManager::scanStatusChanged);
    ScanResult full;
    // Both entry points call back synchronously: the results are checked right after the calls,
    // with no waiting.
    m_manager->performFullScan([&full](const std::optional<MusicScanError> &error) { full = error; });
    ScanResult folder;
    m_manager->scanMusicFolder([&folder](const std::optional<MusicScanError> &error) { folder = error; });
    for (const ScanResult &result : {full, folder}) {
        QVERIFY(result && *result);
        QCOMPARE((*result)->kind(), MusicScanError::Kind::InvalidPath);
        QCOMPARE((*result)->errorDescription(), QStringLiteral("路径错误: 没有设置音乐文件夹路径"));
    }
    // A scan refused for lack of a folder leaves the scan status untouched and emits no status
    // change.
    QCOMPARE(statusSpy.count(), 0);
    QCOMPARE(m_manager->scanStatusKind(), ScanStatus::Idle);
    QCOMPARE(m_manager->currentScanningFile(), QString());
}

void TestDataManager::refusedChoiceKeepsTheFolder()
{
    const QUrl missing = QUrl::fromLocalFile(m_environment->root() + QStringLiteral("/no such folder"));
    // A folder that does not exist is refused with PermissionDenied, and setMusicFolder returns
    // the error rather than printing it.
    const auto error = m_manager->setMusicFolder(missing);
    QVERIFY(error);
    QCOMPARE(error->kind(), MusicScanError::Kind::PermissionDenied);
    QCOMPARE(error->message(), QStringLiteral("无法设置文件夹访问权限: Failed to access security scoped resource"));
    ConsoleCapture console;
    // chooseMusicFolder returns false instead of the error and prints its description as its only
    // console line.
    QVERIFY(!m_manager->chooseMusicFolder(missing));
    QCOMPARE(console.finish(),
             QStringList{QStringLiteral("权限错误: 无法设置文件夹访问权限: Failed to access security scoped resource")});
    QVERIFY(!m_manager->hasMusicFolder());
}

void TestDataManager::folderScanOfRealFiles()
{
    m_music = std::make_unique<QTemporaryDir>();
    const QString root = m_music->path();
    QString error;
    AudioFixtures::Tags tags;
    tags.artist = QStringLiteral("Ann");
    tags.album = QStringLiteral("Hits");
    tags.picture = AudioFixtures::pngImage(Qt::red);
    int track = 0;
    // Seven tagged files in different formats share one artist, album and red cover image. Two of
    // them sit in a subfolder, so the scan must recurse.
    for (const char *name : {"one.mp3", "two.m4a", "three.wma", "four.aiff", "five.wav", "sub/six.flac", "sub/seven.ogg"}) {
        // The title is taken from the file name, so "sub/six.flac" gives "six".
        tags.title = QString::fromLatin1(name).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
        // Track numbers run from 1 to 7 in loop order, which is also the song order expected in
        // the album.
        tags.track = QString::number(++track);
        QVERIFY2(AudioFixtures::makeAudio(root + QLatin1Char('/') + QLatin1String(name), tags, 0.2, &error), qPrintable(error));
    }
    // Besides the tagged files there is an untagged AAC file, a file in a hidden folder, and a
    // text file. Only the AAC file adds a song, for 8 in all.
    QVERIFY2(AudioFixtures::makeAudio(root + QStringLiteral("/stream.aac"), {}, 0.2, &error), qPrintable(error));
    QVERIFY(AudioFixtures::makeAudio(root + QStringLiteral("/.hidden/secret.mp3"), {}, 0.2, &error));
    QVERIFY(AudioFixtures::writeFile(root + QStringLiteral("/notes.txt"), "not audio"));
    // The cache is removed first, so its absence afterwards shows that the folder scan did not
    // write it.
    QFile::remove(Paths::documentFile(QStringLiteral("library.json")));

    // The time is taken in seconds as a double, the same form as the stored LastScanTime it is
    // compared with.
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    ConsoleCapture console;
    // The choice succeeds at once; applying the path and the automatic scan that follows both run
    // later from the event loop.
    QVERIFY(m_manager->chooseMusicFolder(QUrl::fromLocalFile(root)));
    // The path follows from the event loop, and the scan after it.
    QVERIFY(!m_manager->hasMusicFolder());
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->scanStatusKind(), ScanStatus::Completed, 30000);
    QVERIFY(console.finish().contains(QStringLiteral("自动扫描完成: 8 首歌曲")));

    QCOMPARE(m_manager->musicFolderPathText(), root);
    QCOMPARE(m_manager->scanProgress(), 1.0);
    QCOMPARE(m_manager->currentScanningFile(), QStringLiteral("扫描完成"));
    QVERIFY(UserDefaults::value(QStringLiteral("LastScanTime")).toDouble() >= before);
    QVERIFY(!QFile::exists(Paths::documentFile(QStringLiteral("library.json")))); // a folder scan writes no cache
    QCOMPARE(m_manager->songModel()->count(), 8);

    QStringList described;
    for (const Album &album : m_manager->loadedAlbums())
        described << describe(album);
    // The tagged album gets a cover named from its artist and album. The untagged stream falls
    // into the unknown album and artist, with the default cover.
    QCOMPARE(described, (QStringList{QStringLiteral("Hits;Ann;Ann_Hits.jpg;one,two,three,four,five,six,seven"),
                                     QStringLiteral("Unknown Album;Unknown Artist;default_album;stream")}));

    // Back to idle after the delay.
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->scanStatusKind(), ScanStatus::Idle, 10000);
    QCOMPARE(m_manager->scanProgress(), 0.0);
    QCOMPARE(m_manager->currentScanningFile(), QString());
}

void TestDataManager::fullScanProgressAndCache()
{
    m_music = std::make_unique<QTemporaryDir>();
    touchFiles(m_music->path(), 10);
    chooseFolder(m_music->path());
    // The fake factory is set after the folder choice, so the choice itself does not scan through
    // it.
    MetadataSources::setFactory(instantFactory());

    QStringList texts;
    QList<double> progress;
    connect(m_manager.get(), &DataManager::currentScanningFileChanged, this,
            [&] { texts << m_manager->currentScanningFile(); });
    connect(m_manager.get(), &DataManager::scanProgressChanged, this, [&] { progress << m_manager->scanProgress(); });
    ConsoleCapture console;
    const ScanResult result = fullScan();
    disconnect(m_manager.get(), nullptr, this, nullptr);
    QVERIFY(result && !*result);

    QStringList expectedTexts;
    // Files 1 to 9 each report a counting text, for example (3/10).
    for (int i = 1; i < 10; ++i)
        expectedTexts << QStringLiteral("正在扫描... (%1/10)").arg(i);
    expectedTexts << QStringLiteral("扫描完成"); // (10/10) leaves the text in place
    if (!texts.isEmpty() && texts.first().isEmpty())
        texts.removeFirst(); // the reset of an earlier completed scan
    QCOMPARE(texts, expectedTexts);
    // There are ten progress values, one per file, plus a leading 0.0 when the scan's start resets
    // an earlier value. The value 0.3 is the third of ten files.
    QCOMPARE(progress.size(), 10 + (progress.first() == 0.0 ? 1 : 0));
    QCOMPARE(progress.last(), 1.0);
    QVERIFY(progress.contains(0.3));
    const QStringList lines = console.finish();
    QVERIFY(lines.contains(QStringLiteral("完整扫描完成: 10 首歌曲")));
    QVERIFY(lines.contains(QStringLiteral("已缓存 10 首歌曲到本地")));
    // Unlike a folder scan, a full scan writes the library cache.
    QVERIFY(QFile::exists(Paths::documentFile(QStringLiteral("library.json"))));
    QCOMPARE(m_manager->loadedSongs().size(), 10);
}

void TestDataManager::scanWithoutAccessThrows()
{
    m_music = std::make_unique<QTemporaryDir>();
    chooseFolder(m_music->path());
    m_music.reset(); // the folder is gone
    QVERIFY(!m_manager->hasFolderAccess());
    // The status is captured before the scan to show that the failure leaves it as it was.
    const ScanStatus::Kind before = m_manager->scanStatusKind();
    const ScanResult result = fullScan();
    // The scan fails at once with a permission error, because the chosen path no longer exists.
    QVERIFY(result && *result);
    QCOMPARE((*result)->errorDescription(), QStringLiteral("权限错误: 没有文件夹访问权限"));
    QCOMPARE(m_manager->scanStatusKind(), before);
}

void TestDataManager::failedScanKeepsTheLibrary()
{
    const QList<Song> library{song(QStringLiteral("X"), QStringLiteral("A"), 1, QString(), QStringLiteral("kept"))};
    // The library is set before the scan, so the final check can show that a failed scan keeps it.
    m_manager->updateLibrary(library);
    // The chosen folder was replaced by a plain file: readable, but no folder to walk.
    QTemporaryDir parent;
    const QString folder = parent.path() + QStringLiteral("/Music");
    QDir().mkpath(folder);
    chooseFolder(folder);
    QDir(folder).removeRecursively();
    // A plain file now sits at the folder's path, so the path exists but cannot be walked.
    QVERIFY(AudioFixtures::writeFile(folder, "plain file"));

    const ScanResult result = fullScan();
    QVERIFY(result && *result);
    // The expected description nests the walk error inside the scan error, ending with the
    // folder's path.
    const QString description = QStringLiteral("权限错误: 扫描文件夹失败: 权限错误: 无法访问文件夹: ") + folder;
    QCOMPARE((*result)->errorDescription(), description);
    QCOMPARE(m_manager->scanStatusKind(), ScanStatus::Failed);
    QCOMPARE(m_manager->scanStatus(), ScanStatus::failed(MusicScanError::invalidPath(QString())));
    QCOMPARE(m_manager->scanErrorText(), description);
    // The current-file text shows the failure prefix followed by the same description.
    QCOMPARE(m_manager->currentScanningFile(), QStringLiteral("扫描失败: ") + description);
    QCOMPARE(m_manager->loadedSongs(), library);
}

void TestDataManager::scanThatLosesItsFolderFails_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<bool>("replaced");
    // The rows combine four scan kinds with a folder that is either removed or replaced, eight
    // rows in all.
    QTest::addColumn<QString>("failureLine"); // before the error's description; empty: the scan prints none
    for (const bool replaced : {false, true}) {
        const char *change = replaced ? "replaced by another folder" : "removed";
        QTest::addRow("first full scan, folder %s", change) << QStringLiteral("full") << replaced << QStringLiteral("完整扫描失败: ");
        QTest::addRow("rescan of the cache, folder %s", change) << QStringLiteral("incremental") << replaced
                                                                << QStringLiteral("增量扫描失败: ");
        // A folder scan prints no failure line of its own, so its row checks only the status and
        // the library.
        QTest::addRow("folder scan, folder %s", change) << QStringLiteral("folder") << replaced << QString();
        // A forced refresh throws the cache away before it scans, as ever; only nothing partial replaces it.
        QTest::addRow("forced refresh, folder %s", change) << QStringLiteral("refresh") << replaced
                                                           << QStringLiteral("强制刷新失败: ");
    }
}

// The folder goes while its scan runs (moved away, a drive pulled out): the songs read before that
// used to be saved and shown as the whole library.
void TestDataManager::scanThatLosesItsFolderFails()
{
    QFETCH(QString, scan);
    QFETCH(bool, replaced);
    QFETCH(QString, failureLine);
    QTemporaryDir parent;
    const QString folder = parent.path() + QStringLiteral("/Music");
    QDir().mkpath(folder);
    const QStringList files = touchFiles(folder, 3);
    chooseFolder(folder);

    // What is shown and cached before the scan: for the rescan, the cache of this folder without its
    // first file, which the rescan then finds as new; for the refresh, the whole folder; otherwise
    // another folder's cache.
    QList<Song> shown{song(QStringLiteral("X"), QStringLiteral("A"), 1, QString(), QStringLiteral("kept"))};
    // For the rescan, the cache holds this folder without file00, so the rescan finds file00 as
    // new and reads it, which triggers the move. For the refresh, the cache holds all three files.
    if (scan == QLatin1String("incremental") || scan == QLatin1String("refresh")) {
        shown.clear();
        for (const QString &path : files.mid(scan == QLatin1String("incremental") ? 1 : 0))
            shown << Song(QFileInfo(path).completeBaseName(), QStringLiteral("A"), QStringLiteral("X"), 0, 0,
                          QStringLiteral("Pop"), 1, path, QStringLiteral("default_album"));
        m_manager->saveToCache(shown, folder);
    } else {
        // The other rows get a cache saved for a different folder path, so the automatic scan
        // treats the chosen folder as uncached and does a full scan.
        m_manager->saveToCache(shown, parent.path() + QStringLiteral("/Elsewhere"));
    }
    // In the rescan row the library is not set here; the cached songs are expected to be shown by
    // the rescan itself.
    if (scan != QLatin1String("incremental"))
        m_manager->updateLibrary(shown);
    const QString cachePath = Paths::documentFile(QStringLiteral("library.json"));
    // The raw cache bytes are kept to check afterwards that a failed scan leaves the file exactly
    // as it was.
    const QByteArray cached = Fixtures::readFile(cachePath);
    QVERIFY(!cached.isEmpty());
    MetadataSources::setFactory(folderLosingFactory(folder, replaced));

    ConsoleCapture console;
    bool ended = false;
    if (scan == QLatin1String("folder"))
        m_manager->scanMusicFolder([&ended](const std::optional<MusicScanError> &) { ended = true; });
    else if (scan == QLatin1String("refresh"))
        m_manager->forceRefresh([&ended] { ended = true; });
    else
        m_manager->autoScanWithCache([&ended] { ended = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    const QStringList lines = console.finish();

    // The expected description depends on the row: one message for a path that no longer exists,
    // another for a path that now holds a different folder.
    const QString description = QStringLiteral("路径错误: ")
        + (replaced ? QStringLiteral("文件夹已被替换: ") : QStringLiteral("路径不存在: ")) + folder;
    QCOMPARE(m_manager->scanStatusKind(), ScanStatus::Failed);
    QCOMPARE(m_manager->scanErrorText(), description);
    if (!failureLine.isEmpty())
        QVERIFY2(lines.contains(failureLine + description), qPrintable(lines.join(QLatin1Char('\n'))));
    // No line contains the completion text, so no partial result was announced as a finished scan.
    QVERIFY(lines.filter(QStringLiteral("扫描完成: ")).isEmpty());
    // A refresh deletes the cache before it scans, and after the failure no file takes its place.
    if (scan == QLatin1String("refresh"))
        QVERIFY(!QFile::exists(cachePath));
    else
        QCOMPARE(Fixtures::readFile(cachePath), cached);
    // The library still holds what was shown before the scan, compared song by song through the
    // file paths.
    QCOMPARE(m_manager->loadedSongs().size(), shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        QCOMPARE(m_manager->loadedSongs().at(i).filePath(), shown.at(i).filePath());
}

void TestDataManager::scanOfAnAbandonedFolderIsDropped()
{
    QTemporaryDir first;
    touchFiles(first.path(), 3);
    chooseFolder(first.path());
    const auto gate = std::make_shared<Gate>();
    MetadataSources::setFactory(gatedFactory(gate, std::make_shared<Sentinel>()));
    // The cache is removed so that any write by the dropped scan would show up.
    QFile::remove(Paths::documentFile(QStringLiteral("library.json")));
    const QList<Song> library{song(QStringLiteral("X"), QStringLiteral("A"), 1, QString(), QStringLiteral("kept"))};
    m_manager->updateLibrary(library);

    ScanResult result;
    // The scan parks on the first file of the first folder and waits for the gate.
    m_manager->performFullScan([&result](const std::optional<MusicScanError> &error) { result = error; });
    QTemporaryDir second;
    // chooseFolder waits until the path text shows the second folder, so the switch is complete
    // before the gate opens.
    chooseFolder(second.path()); // chosen while the first folder's scan runs
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    // The abandoned scan reports no error, yet its songs reach neither the library nor the cache.
    QVERIFY(!*result);
    QCOMPARE(m_manager->loadedSongs(), library);
    QVERIFY(!QFile::exists(Paths::documentFile(QStringLiteral("library.json"))));
}

void TestDataManager::resetWaitsForNoNewerScan()
{
    m_music = std::make_unique<QTemporaryDir>();
    touchFiles(m_music->path(), 2);
    chooseFolder(m_music->path());
    MetadataSources::setFactory(instantFactory());
    const ScanResult first = fullScan();
    QVERIFY(first && !*first);
    // A completed status later falls back to Idle on a timer, as seen in the real-file scan.
    QCOMPARE(m_manager->scanStatusKind(), ScanStatus::Completed);

    // A second scan starts before the first one's reset is due, and stays blocked past it.
    const auto gate = std::make_shared<Gate>();
    MetadataSources::setFactory(gatedFactory(gate, std::make_shared<Sentinel>()));
    ScanResult second;
    m_manager->scanMusicFolder([&second](const std::optional<MusicScanError> &error) { second = error; });
    // The status turns to Scanning synchronously when the scan starts.
    QCOMPARE(m_manager->scanStatusKind(), ScanStatus::Scanning);
    bool resetWasDue = false;
    QTimer::singleShot(3000, this, [&resetWasDue] { resetWasDue = true; }); // due after the reset
    // Waiting through the event loop lets the earlier scan's reset timer fire. The Scanning status
    // of the newer scan must survive it.
    QTRY_VERIFY_WITH_TIMEOUT(resetWasDue, 10000);
    QCOMPARE(m_manager->scanStatusKind(), ScanStatus::Scanning);
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(second.has_value(), 30000);
    // The second scan, released by the gate, completes, and its own status stands.
    QCOMPARE(m_manager->scanStatusKind(), ScanStatus::Completed);
}

TestDataManager::GatedScan TestDataManager::prepareGatedScan()
{
    m_music = std::make_unique<QTemporaryDir>();
    touchFiles(m_music->path(), 3);
    chooseFolder(m_music->path());
    // The weak_ptr is filled just below from a local shared_ptr that dies on return. After that,
    // only copies of the factory keep the sentinel alive.
    GatedScan scan{std::make_shared<Gate>(), {}};
    auto sentinel = std::make_shared<Sentinel>();
    scan.workerAlive = sentinel;
    MetadataSources::setFactory(gatedFactory(scan.gate, sentinel));
    return scan;
}

void TestDataManager::destructionDoesNotWaitForTheWorker()
{
    const GatedScan scan = prepareGatedScan();
    // Because a folder is already chosen, this second manager queues its own automatic load.
    auto manager = std::make_unique<DataManager>(SecurityScopeManager::shared()); // its automatic load is still queued
    bool called = false;
    manager->scanMusicFolder([&called](const std::optional<MusicScanError> &) { called = true; });
    MetadataSources::setFactory({}); // from now on only the worker's scanner holds the factory
    // One read means the worker sits inside the first of the three files.
    QTRY_COMPARE(scan.gate->reads.load(), 1); // the worker waits inside the first file
    manager.reset(); // returns although the worker is blocked
    scan.gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(scan.workerAlive.expired(), 30000);
    // The count stays at one, so the worker stopped after its current file instead of reading the
    // other two.
    QCOMPARE(scan.gate->reads.load(), 1);
    // Any queued callback is delivered here before the check that it never ran.
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

void TestDataManager::quitStopsTheScanAtTheNextFile()
{
    const GatedScan scan = prepareGatedScan();
    const QList<Song> before = m_manager->loadedSongs();
    bool called = false;
    m_manager->performFullScan([&called](const std::optional<MusicScanError> &) { called = true; });
    MetadataSources::setFactory({});
    QTRY_COMPARE(scan.gate->reads.load(), 1);
    // The application's aboutToQuit signal is emitted directly, as a real quit would emit it. With
    // a direct connection, its handlers finish before invokeMethod returns.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    scan.gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(scan.workerAlive.expired(), 30000);
    // After the gate opens, the worker finishes the file it holds and then stops. It reports
    // nothing and leaves the library untouched.
    QCOMPARE(scan.gate->reads.load(), 1);
    QCoreApplication::processEvents();
    QVERIFY(!called);
    QCOMPARE(m_manager->loadedSongs(), before);
}

// The quit used to return at once: main then returned and static destructors ran while the worker
// was still inside a file.
void TestDataManager::quitWaitsForTheWorkerToLeaveItsFile()
{
    const GatedScan scan = prepareGatedScan();
    // The chosen folder is restored at construction and its automatic load scans it.
    const auto manager = std::make_unique<DataManager>(SecurityScopeManager::shared());
    QTRY_COMPARE(scan.gate->reads.load(), 1);
    MetadataSources::setFactory({});
    // One worker is counted while the automatic load is parked at the gate.
    QCOMPARE(manager->runningScanWorkers(), 1);
    // This thread opens the gate 60 ms later, while the quit is blocking the main thread. Without
    // it, the quit could only return by giving up.
    std::thread opener([gate = scan.gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        gate->open(); // the file read ends a while after the quit began
    });
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    // Both values are read right after the quit returns and before the join, so they show what had
    // already happened when the quit returned.
    const int running = manager->runningScanWorkers();
    const bool released = scan.workerAlive.expired();
    opener.join();
    QCOMPARE(running, 0);
    QVERIFY(released); // the scanner and its sources are gone too
    QCOMPARE(scan.gate->reads.load(), 1);
}

// A worker that never comes back from a read does not hold the quit up for good.
void TestDataManager::quitDoesNotWaitForAWorkerStuckInAFile()
{
    const GatedScan scan = prepareGatedScan();
    const auto manager = std::make_unique<DataManager>(SecurityScopeManager::shared());
    // No thread opens the gate here, so the worker cannot leave its file while the quit runs.
    QTRY_COMPARE(scan.gate->reads.load(), 1);
    MetadataSources::setFactory({});
    QElapsedTimer quit;
    quit.start();
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    // The quit must give up within five seconds instead of waiting for the stuck worker.
    QVERIFY2(quit.elapsed() < 5000, qPrintable(QString::number(quit.elapsed())));
    QCOMPARE(manager->runningScanWorkers(), 1);
    scan.gate->open();
    // Once the gate opens, the worker leaves its file and the count falls to zero.
    QTRY_COMPARE_WITH_TIMEOUT(manager->runningScanWorkers(), 0, 30000);
}

// A scan killed in the middle of a cover write leaves its temporary file behind.
void TestDataManager::coverLeftoversAreRemovedAtStart()
{
    // The test expects only names made of ".cover-" followed by exactly six letters or digits to
    // be removed. Five or eight characters, or the pattern not at the start of the name, are kept,
    // as are ordinary cover files.
    const QString covers = Paths::documentsFolder() + QStringLiteral("/MusicCovers");
    QDir().mkpath(covers);
    const QStringList kept{QStringLiteral("A_B.jpg"), QStringLiteral(".cover-short"), QStringLiteral(".cover-AbC12345"),
                           QStringLiteral("x.cover-AbC123")};
    const QStringList removed{QStringLiteral(".cover-AbC123"), QStringLiteral(".cover-zz9ZZ0")};
    for (const QString &name : kept + removed)
        QVERIFY(AudioFixtures::writeFile(covers + QLatin1Char('/') + name, "bytes"));
    // Constructing a manager is enough to remove the leftovers; no scan runs.
    const DataManager manager(SecurityScopeManager::shared());
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(covers + QLatin1Char('/') + name), qPrintable(name));
    for (const QString &name : removed)
        QVERIFY2(!QFileInfo::exists(covers + QLatin1Char('/') + name), qPrintable(name));
}

// Every report reaches the main thread, in order, the last one before the end of the scan.
void TestDataManager::progressReachesTheMainThreadInOrder()
{
    m_music = std::make_unique<QTemporaryDir>();
    // Sixty files give sixty progress reports, enough for reports from the worker to pile up
    // before the main thread handles them.
    touchFiles(m_music->path(), 60);
    chooseFolder(m_music->path());
    MetadataSources::setFactory(instantFactory());
    QList<double> seen;
    const auto connection = connect(m_manager.get(), &DataManager::scanProgressChanged, this,
                                    [this, &seen] { seen << m_manager->scanProgress(); });
    ScanResult result;
    m_manager->performFullScan([&result](const std::optional<MusicScanError> &error) { result = error; });
    // Waiting through the event loop delivers the queued progress reports. The checks below
    // require all of them, in rising order and ending at 1.0, before the scan's end is reported.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    disconnect(connection);
    if (!seen.isEmpty() && seen.first() == 0.0)
        seen.removeFirst(); // the start of the scan
    QCOMPARE(seen.size(), 60);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(seen.last(), 1.0);
    QCOMPARE(m_manager->loadedSongs().size(), 60);
}

int main(int argc, char **argv)
{
    // The child test comes first, since childMain builds its own application and no second one may
    // exist.
    if (qEnvironmentVariableIsSet(childModeVariable))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestDataManager test;
    // The test slots run in their declared order, which the shared manager and the final quit
    // tests depend on.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datamanager.moc"
