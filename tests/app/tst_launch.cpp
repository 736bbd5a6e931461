// The real program, launched with a FIFO in place of one of its documents: its window comes up,
// the store says it could not read the document, nothing ever opens the FIFO, and SIGTERM ends
// it through the normal quit path, whatever a scan worker is doing then. Launched after a save was
// killed part-way, it removes what the save left and nothing of the user's.
#include "FifoFixture.h"
#include "FileAccessHold.h"
#include "FolderBookmark.h"
#include "LibraryCache.h"
#include "AudioFixtures.h"
#include "LibraryCacheJson.h"
#include "MprisService.h"
#include "MusicFileScanner.h"
#include "PlaylistStateManager.h"
#include "PrivateSessionBus.h"
#include "ProcessLockFile.h"
#include "RegularFile.h"
#include "SecurityScopeManager.h"
#include "SingleInstanceGuard.h"
#include "StatisticsDatabase.h"
#include "StatisticsTestSupport.h"
#include "TestEnvironment.h"
#include "UnprivilegedScope.h"
#include "UserSocket.h"
#include "UserDefaults.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// How long the program may take to come up or to go: a bound for a broken build, not a measure.
constexpr int patience = 60000;

// What a launch beside a running instance prints, and nothing else.
const QString broughtForward = QStringLiteral("[Instance] Quavermill is already running: its window was brought forward");
// What a launch that can have no lock in the data folder prints.
QString unguardedLine(const QString &dataFolder)
{
    return QStringLiteral("[Instance] No lock could be made in \"") + dataFolder
        + QStringLiteral("\": a second launch would not be kept from running beside this one");
}
// What a launch prints once its window is up, when no music folder was chosen (as on a first launch).
const QString windowUpWithoutAFolder = QStringLiteral("[DataManager] ℹ️ UserDefaults 中没有保存的文件夹路径");

// Replaces the file with a copy renamed over it, as a sync tool or a restore writes files, or
// removes it.
bool replaceOrRemove(const QString &path, bool replace)
{
    if (!replace)
        return QFile::remove(path);
    const QString copy = path + QStringLiteral(".copy");
    return QFile::copy(path, copy)
        && ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
}

// The temporary file a save of the document writes: ".<document>.quavermill-save-" and six
// letters or digits.
QRegularExpression temporaryFileOf(const QString &document)
{
    return QRegularExpression(QStringLiteral("^\\.%1\\.quavermill-save-[A-Za-z0-9]{6}$")
                                  .arg(QRegularExpression::escape(document)));
}
} // namespace

class LaunchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowComesUpWithAFifoInPlaceOf_data();
    void windowComesUpWithAFifoInPlaceOf();
    void leftoversOfInterruptedSavesGoAtStart();
    void savesKilledWhileTheyWriteLeaveNoName();
    void secondLaunchShowsTheFirstAndEnds();
    void launchAfterAKilledInstanceRuns();
    void leftoverLockFilesDoNotKeepTheAppOut_data();
    void leftoverLockFilesDoNotKeepTheAppOut();
    void noFileAtTheLockPlaceRunsUnguarded_data();
    void noFileAtTheLockPlaceRunsUnguarded();
    void lockFilesThisUserCannotWrite_data();
    void lockFilesThisUserCannotWrite();
    void onlyThisUserOpensTheLockFile_data();
    void onlyThisUserOpensTheLockFile();
    void aLockFileWithAnotherNameIsNotWritten();
    void aFifoAtTheLockPlaceIsNeverOpened();
    void aWaitingLockTakesTheFileThePathNames_data();
    void aWaitingLockTakesTheFileThePathNames();
    void aLockFileReplacedUnderTheInstance_data();
    void aLockFileReplacedUnderTheInstance();
    void noLockFromTheFirstLaunchOn_data();
    void noLockFromTheFirstLaunchOn();
    void anUnguardedLaunchStartsOnceTheInstanceHasGone();
    void anInstanceThatTakesNoConnections_data();
    void anInstanceThatTakesNoConnections();
    void theLaunchThatBindsSecondIsASecondLaunch_data();
    void theLaunchThatBindsSecondIsASecondLaunch();
    void aProgramThatBindsSecondShowsTheFirstAndEnds();
    void launchesAtOnceLeaveOneInstance();
    void launchWhileTheLastQuitsRuns();
    void aQuitLeavesAHeldScanWorkerBehind_data();
    void aQuitLeavesAHeldScanWorkerBehind();
    void aWaitingLaunchEndsAtASignal_data();
    void aWaitingLaunchEndsAtASignal();
    void whatIsAtTheSocketPathIsKept_data();
    void whatIsAtTheSocketPathIsKept();
    void anotherUsersSocketIsNoAnswer();
    void anInstanceAnswersOnlyItsUser();
    void aLinkAtTheSocketPlaceIsNotFollowed();
    void aQuitLeavesWhatTookItsSocketPlace_data();
    void aQuitLeavesWhatTookItsSocketPlace();

private:
    // The program with the tests' environment: offscreen, on the given session bus or without one.
    static void prepare(QProcess &app, const QString &sessionBus = {});
    // For launches as another user ("nobody"; the tests run as root) without a runtime folder: makes
    // their home in root, a folder others may pass through, and a temporary folder beside it that
    // all may write in, where Qt finds a "runtime-nobody" of root's, rejects it, and the app keeps
    // its socket in the temporary folder itself. Answers that socket's path, or empty with the
    // reason in *problem.
    static QString makeAnotherUsersHome(const QTemporaryDir &root, QString *problem);
    // Starts the program as that user, in the home made in root.
    static void startAsAnotherUser(QProcess &app, const QString &root);
    // Launches the program beside one that runs and waits for it to end; its output in *output. As
    // another user, in the home made in anotherUsersRoot, when that is given.
    static bool launchBeside(QString *output, const QString &anotherUsersRoot = {});
    // A launch beside the running instance brings its window forward and ends.
    static void verifyALaunchBesideIsSentBack(const QString &anotherUsersRoot = {});
    // The documents folder's files and their bytes.
    QMap<QString, QByteArray> documentsNow() const;
    // Runs endless_save on the document at path through a named temporary file and kills it
    // (SIGKILL) as soon as it creates a file; answers in *left what that leaves beside the
    // document. Fills *problem on failure.
    static bool killANamedSave(const QString &path, QStringList *left, QString *problem);
    // Runs endless_save on the document at path through an unnamed temporary file and kills it
    // while that file is open without a name, whether it writes or flushes; answers in *left what
    // that leaves beside the document. Fills *problem on failure.
    static bool killAnUnnamedSave(const QString &path, QStringList *left, QString *problem);
    // The names in the document's folder but its own.
    static QStringList othersBeside(const QString &document);
    // What the process's open descriptors lead to, as /proc shows them.
    static QStringList openFilesOf(qint64 pid);
    // Starts the program and waits for its window; the output so far in *output.
    static bool startUntilTheWindowIsUp(QProcess &app, const QString &windowUp, QString *output,
                                        const QString &sessionBus = {});
    // Waits for a started program's window; its output so far added to *output.
    static bool waitForTheWindow(QProcess &app, const QString &windowUp, QString *output);
    // Ends it with SIGTERM through the normal quit path.
    static void terminate(QProcess &app);
    // Waits for it to end after a SIGTERM, which it must do with status 0.
    static void verifyItEndsCleanly(QProcess &app);
    // A song of a minute in the music folder, the saved queue holding it alone, in documents of
    // nothing else; its path, or empty with the reason in *problem.
    QString queueALongSong(QString *problem) const;
    // Asks the instance on the bus over MPRIS to play until it does (the queue is restored once the
    // library has loaded): false when it never did.
    static bool playOverMpris(const QString &sessionBus);
    QString appDataFolder() const { return m_env->dataHome() + QStringLiteral("/Quavermill"); }
    QString lockFile() const { return appDataFolder() + QStringLiteral("/quavermill.lock"); }
    // Puts a link to a file of the user's, or a folder, at the lock's place instead of what is there.
    bool plantAtTheLockPlace(bool link) const;
    // Whether the linked file keeps its bytes, or the folder its contents.
    bool plantedIsIntact(bool link) const;
    // Clears the lock's place, and the linked file.
    void clearTheLockPlace() const;
    QString linkedFile() const { return m_env->root() + QStringLiteral("/notes.txt"); }
    // The line the launch prints once the window is up and the library loads.
    QString windowUpLine() const { return QStringLiteral("开始带缓存的自动扫描音乐文件夹: ") + m_musicFolder; }

    std::unique_ptr<TestEnvironment> m_env;
    QString m_musicFolder;
};

void LaunchTest::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    // A known music folder, so that the launch goes on to the library cache.
    m_musicFolder = m_env->root() + QStringLiteral("/music");
    QVERIFY(QDir().mkpath(m_musicFolder));
    QString error;
    const auto bookmark = FolderBookmark::create(m_musicFolder, &error);
    QVERIFY2(bookmark, qPrintable(error));
    UserDefaults::setValue(SecurityScopeManager::bookmarkKey, *bookmark);
    UserDefaults::setValue(SecurityScopeManager::folderPathKey, m_musicFolder);
    UserDefaults::setValue(QStringLiteral("AppLanguage"), QStringLiteral("en"));
    UserDefaults::sync();
}

void LaunchTest::windowComesUpWithAFifoInPlaceOf_data()
{
    QTest::addColumn<QString>("document"); // in the documents folder, or a path from the test's root
    QTest::addColumn<QString>("failureText"); // the store's line, followed by the reason; empty: not read at launch
    QTest::addRow("settings") << "AppSettings.json" << "Failed to load settings: ";
    QTest::addRow("favourites") << "FavoriteSongs.json" << "加载喜欢歌曲失败: ";
    QTest::addRow("saved queue") << "CurrentPlaylist.json" << "Failed to load playlist state: ";
    QTest::addRow("playlists") << "Playlists.json" << "";
    QTest::addRow("library cache songs") << "library.json" << "加载缓存失败: ";
    QTest::addRow("library cache description") << "cache_info.json" << "加载缓存信息失败: ";
    // Without its user defaults the program knows no folder, as on a first launch.
    QTest::addRow("user defaults") << "/config/Quavermill/Quavermill.conf" << "[UserDefaults] ";
}

void LaunchTest::windowComesUpWithAFifoInPlaceOf()
{
    QFETCH(QString, document);
    QFETCH(QString, failureText);
    const QString documents = m_env->documentsFolder();
    QDir(documents).removeRecursively();
    QVERIFY(QDir().mkpath(documents));
    // The other half of the library cache, real, so that the load reaches the FIFO.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(documents + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (document == LibraryCache::libraryFileName)
        QVERIFY(write(LibraryCache::infoFileName,
                      LibraryCacheJson::encodeInfo(CacheInfo{m_musicFolder, {}, 0, CacheInfo::currentVersion})));
    if (document == LibraryCache::infoFileName)
        QVERIFY(write(LibraryCache::libraryFileName, "[]"));
    const bool userDefaults = document.startsWith(QLatin1Char('/'));
    const QString path = userDefaults ? m_env->root() + document : documents + QLatin1Char('/') + document;
    const QString keptDefaults = path + QStringLiteral(".kept");
    if (userDefaults)
        QVERIFY(QFile::rename(path, keptDefaults));
    const auto restoreDefaults = qScopeGuard([&] {
        if (userDefaults) {
            QFile::remove(path);
            QFile::rename(keptDefaults, path);
        }
    });
    FifoFixture fifo(path);
    QVERIFY(fifo.isValid());

    // The library's automatic load runs from the event loop once the window has been made; without
    // a folder, the library manager says it has none.
    const QString windowUp = userDefaults ? windowUpWithoutAFolder : windowUpLine();
    QProcess app;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(app, windowUp, &output), qPrintable(output));
    const auto printed = [&](const QString &line) {
        output += QString::fromUtf8(app.readAllStandardOutput());
        return output.split(QLatin1Char('\n')).contains(line);
    };
    if (!failureText.isEmpty()) {
        QString refusal = failureText + RegularFile::describe(RegularFile::Status::notRegular, path);
        if (userDefaults)
            refusal += QStringLiteral(" Preferences are kept for this run only.");
        QTRY_VERIFY2_WITH_TIMEOUT(printed(refusal), qPrintable(output), patience);
    }
    QVERIFY2(app.state() == QProcess::Running, qPrintable(output));

    terminate(app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!fifo.releasedAReader(), "the FIFO was opened and waited on");
}

// A save killed between its two steps leaves its temporary file beside the document; the next
// start removes it, and those of each of the app's documents and of their ".bad" copies. Nothing
// else goes: not the user's own copies such as "Playlists.json.backup" (which QSaveFile's names
// looked like), nor names that merely look alike, nor what is not a regular file.
void LaunchTest::leftoversOfInterruptedSavesGoAtStart()
{
    const QString documents = m_env->documentsFolder();
    QDir(documents).removeRecursively();
    QVERIFY(QDir().mkpath(documents));
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile file(documents + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };

    // A real save of the playlists through a named file, killed between its two steps; they are
    // not read at start.
    const QString playlists = documents + QStringLiteral("/Playlists.json");
    QStringList killed;
    QString problem;
    QVERIFY2(killANamedSave(playlists, &killed, &problem), qPrintable(problem));
    QVERIFY2(killed.size() == 1 && temporaryFileOf(QStringLiteral("Playlists.json")).match(killed.first()).hasMatch(),
             qPrintable(killed.join(u' ')));
    QFile::remove(playlists);

    // A cache of the folder, so that the documents themselves are there as well.
    const QByteArray info = LibraryCacheJson::encodeInfo(CacheInfo{m_musicFolder, {}, 0, CacheInfo::currentVersion});
    QVERIFY(put(LibraryCache::libraryFileName, "[]"));
    QVERIFY(put(LibraryCache::infoFileName, info));

    const QStringList leftovers = killed + QStringList{
        QStringLiteral(".AppSettings.json.quavermill-save-rdiHdc"),
        QStringLiteral(".FavoriteSongs.json.quavermill-save-QwErT0"),
        QStringLiteral(".CurrentPlaylist.json.quavermill-save-ZZ0099"),
        QStringLiteral(".Playlists.json.quavermill-save-abcdef"),
        QStringLiteral(".AppSettings.json.bad.quavermill-save-a1b2c3"),
        QStringLiteral(".Playlists.json.bad.quavermill-save-000000"),
    };
    for (const QString &name : leftovers.mid(killed.size()))
        QVERIFY(put(name, "{\"half\":"));
    const QStringList kept{
        QStringLiteral("AppSettings.json.backup"),
        QStringLiteral("Playlists.json.backup"),
        QStringLiteral("FavoriteSongs.json.before"),
        QStringLiteral("CurrentPlaylist.json.BackUp"),
        QStringLiteral("library.json.backup"),
        QStringLiteral("cache_info.json.before"),
        QStringLiteral("Playlists.json.bak"),
        QStringLiteral("AppSettings.json.orig2"),
        QStringLiteral("AppSettings.json.bad"),
        QStringLiteral(".AppSettings.json.quavermill-save-rdiHd"),
        QStringLiteral(".AppSettings.json.quavermill-save-rdiHdc1"),
        QStringLiteral(".AppSettings.json.quavermill-save-rdi-Hd"),
        QStringLiteral("AppSettings.json.quavermill-save-rdiHdc"),
        QStringLiteral(".MyAppSettings.json.quavermill-save-rdiHdc"),
        QStringLiteral(".notes.txt.quavermill-save-rdiHdc"),
    };
    for (const QString &name : kept)
        QVERIFY(put(name, "mine"));
    // Names of the app's form that are no regular file.
    const QString folder = QStringLiteral(".AppSettings.json.quavermill-save-folder");
    const QString link = QStringLiteral(".Playlists.json.quavermill-save-linked");
    const QString fifoName = QStringLiteral(".FavoriteSongs.json.quavermill-save-waitin");
    QVERIFY(QDir().mkpath(documents + QLatin1Char('/') + folder + QStringLiteral("/inside")));
    QVERIFY(QFile::link(documents + QStringLiteral("/Playlists.json.backup"), documents + QLatin1Char('/') + link));
    FifoFixture fifo(documents + QLatin1Char('/') + fifoName);
    QVERIFY(fifo.isValid());
    const QStringList others{folder, link, fifoName, LibraryCache::libraryFileName, LibraryCache::infoFileName};

    QProcess app;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(app, windowUpLine(), &output),
             qPrintable(output));
    terminate(app);
    if (QTest::currentTestFailed())
        return;

    const QStringList present =
        QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList gone;
    for (const QString &name : kept + others) {
        if (!present.contains(name))
            gone.append(name);
    }
    QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("Gone: ") + gone.join(u' ')));
    QStringList stayed;
    for (const QString &name : leftovers) {
        if (present.contains(name))
            stayed.append(name);
    }
    QVERIFY2(stayed.isEmpty(), qPrintable(QStringLiteral("Still there: ") + stayed.join(u' ')));
    for (const QString &name : kept)
        QCOMPARE(RegularFile::read(documents + QLatin1Char('/') + name, 16).bytes, QByteArray("mine"));
    QVERIFY(QFileInfo::exists(documents + QLatin1Char('/') + folder + QStringLiteral("/inside")));
    QVERIFY(!fifo.releasedAReader());
}

// A save killed while it writes or flushes its file leaves nothing beside the document: the file
// has no name until the moment it takes the document's place.
void LaunchTest::savesKilledWhileTheyWriteLeaveNoName()
{
    const QString folder = m_env->root() + QStringLiteral("/exports");
    QVERIFY(QDir().mkpath(folder));
    const QString document = folder + QStringLiteral("/playback.log");
    for (int kill = 0; kill < 3; ++kill) {
        QStringList left;
        QString problem;
        QVERIFY2(killAnUnnamedSave(document, &left, &problem), qPrintable(problem));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }
}

// A second launch for the same user, as when a launcher is clicked twice, leaves the running
// instance's documents alone, its saves in flight among them: it asks that instance to show its
// window, says so in one line and ends.
void LaunchTest::secondLaunchShowsTheFirstAndEnds()
{
    QProcess first;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(first, windowUpLine(), &output),
             qPrintable(output));
    // The first instance's documents as it keeps them, and a save of its settings under way.
    const QString inFlight = m_env->documentsFolder() + QStringLiteral("/.AppSettings.json.quavermill-save-fL1ght");
    QVERIFY(QDir().mkpath(m_env->documentsFolder()));
    QFile save(inFlight);
    QVERIFY(save.open(QIODevice::WriteOnly) && save.write("{\"volume\":0.33") > 0);
    save.close();
    const QMap<QString, QByteArray> before = documentsNow();

    QString second;
    QVERIFY2(launchBeside(&second), qPrintable(second));
    QCOMPARE(second.split(u'\n', Qt::SkipEmptyParts),
             QStringList{broughtForward});
    QCOMPARE(documentsNow(), before);
    QVERIFY(first.state() == QProcess::Running);
    terminate(first);
    QFile::remove(inFlight);
}

// A lock left by an instance that was killed does not keep the next launch out, nor does its
// socket keep later launches from reaching the new instance.
void LaunchTest::launchAfterAKilledInstanceRuns()
{
    const QString windowUp = windowUpLine();
    QString output;
    {
        QProcess killed;
        QVERIFY2(startUntilTheWindowIsUp(killed, windowUp, &output), qPrintable(output));
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(patience));
    }
    QProcess next;
    output.clear();
    QVERIFY2(startUntilTheWindowIsUp(next, windowUp, &output), qPrintable(output));
    verifyALaunchBesideIsSentBack();
    terminate(next);
}

// Whatever a file at the lock's place holds, only a running process's lock keeps a launch out: a
// file a power cut left empty, one of someone else's, or a lock a backup or a synced folder brought
// from another computer, hours old.
void LaunchTest::leftoverLockFilesDoNotKeepTheAppOut_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("not a lock") << QByteArray("not a lock");
    QTest::addRow("another computer's lock") << QByteArray("12345\nquavermill\notherhost\n");
    QTest::addRow("a gone process's lock") << QByteArray("2147483646\nquavermill\n") + QSysInfo::machineHostName().toUtf8()
            + '\n';
}

void LaunchTest::leftoverLockFilesDoNotKeepTheAppOut()
{
    QFETCH(QByteArray, left);
    QVERIFY(AudioFixtures::writeFile(lockFile(), left));
    {
        QFile file(lockFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-2 * 3600), QFileDevice::FileModificationTime));
    }
    QProcess app;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(app, windowUpLine(), &output), qPrintable(output));
    QCOMPARE(RegularFile::read(lockFile(), 64).bytes, QByteArray::number(app.processId()) + '\n');
    // And it holds: the next launch finds it running.
    verifyALaunchBesideIsSentBack();
    terminate(app);
}

// A folder or a link at the lock's place is no lock: the app runs without one, says so, and writes
// nothing through the link.
void LaunchTest::noFileAtTheLockPlaceRunsUnguarded_data()
{
    QTest::addColumn<bool>("link");
    QTest::addRow("a folder") << false;
    QTest::addRow("a link to a file") << true;
}

void LaunchTest::noFileAtTheLockPlaceRunsUnguarded()
{
    QFETCH(bool, link);
    const auto restore = qScopeGuard([this] { clearTheLockPlace(); });
    QVERIFY(plantAtTheLockPlace(link));
    QProcess app;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(app, windowUpLine(), &output), qPrintable(output));
    const QString unguarded = unguardedLine(appDataFolder());
    QVERIFY2(output.split(u'\n').contains(unguarded), qPrintable(output));
    // Unguarded, it listens all the same, and the next launch finds it.
    verifyALaunchBesideIsSentBack();
    terminate(app);
    QVERIFY(plantedIsIntact(link));
}

// A lock file this user may only read (left by a run under sudo, or restored read-only) still takes
// the lock and keeps a second one out, and is left as it is; one that cannot be opened at all, or
// none in a folder this user may not write, gives no lock, and the app runs unguarded.
void LaunchTest::lockFilesThisUserCannotWrite_data()
{
    QTest::addColumn<int>("fileMode"); // -1: no file
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<ProcessLockFile::Status>("first");
    QTest::addRow("a file that may only be read") << 0444 << 0755 << ProcessLockFile::Status::locked;
    QTest::addRow("the same in a read-only folder") << 0444 << 0555 << ProcessLockFile::Status::locked;
    QTest::addRow("a file that may not be read") << 0 << 0755 << ProcessLockFile::Status::failed;
    QTest::addRow("no file in a read-only folder") << -1 << 0555 << ProcessLockFile::Status::failed;
}

void LaunchTest::lockFilesThisUserCannotWrite()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(ProcessLockFile::Status, first);
    // Of its own, so that only it goes to another user.
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString folder = own.path();
    const QString path = folder + QStringLiteral("/quavermill.lock");
    const auto letItGo = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0700); });
    const QByteArray left("12345\nquavermill\notherhost\n");
    if (fileMode >= 0) {
        QVERIFY(AudioFixtures::writeFile(path, left));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
    {
        UnprivilegedScope asAUser(folder);
        QVERIFY2(asAUser.problem().isEmpty(), qPrintable(asAUser.problem()));
        ProcessLockFile mine(path);
        QCOMPARE(mine.tryLock(), first);
        if (first == ProcessLockFile::Status::locked) {
            ProcessLockFile another(path);
            QCOMPARE(another.tryLock(), ProcessLockFile::Status::held);
        }
    }
    if (fileMode >= 0)
        QCOMPARE(RegularFile::read(path, 64).bytes, left);
    else
        QVERIFY(!QFileInfo::exists(path));
}

// Only this user may open the lock file: another who could would take the lock, and keep every
// launch waiting. One made anew is this user's alone, one left open to others (as earlier versions
// made it) is closed to them once opened, and one this user may only read stays read-only; another
// user's is left as it is.
void LaunchTest::onlyThisUserOpensTheLockFile_data()
{
    QTest::addColumn<int>("fileMode"); // -1: no file
    QTest::addColumn<bool>("anotherUsers");
    QTest::addColumn<int>("modeAfter");
    QTest::addRow("made anew") << -1 << false << 0600;
    QTest::addRow("left open to others") << 0644 << false << 0600;
    QTest::addRow("open to its group") << 0660 << false << 0600;
    QTest::addRow("read-only and open to others") << 0444 << false << 0400;
    QTest::addRow("another user's") << 0644 << true << 0644;
}

void LaunchTest::onlyThisUserOpensTheLockFile()
{
    QFETCH(int, fileMode);
    QFETCH(bool, anotherUsers);
    QFETCH(int, modeAfter);
    // A data folder others may pass through, as in a home of mode 0755.
    QTemporaryDir own;
    QVERIFY(own.isValid());
    QVERIFY(::chmod(QFile::encodeName(own.path()).constData(), 0755) == 0);
    const QString path = own.path() + QStringLiteral("/quavermill.lock");
    const QByteArray encoded = QFile::encodeName(path);
    if (fileMode >= 0) {
        QVERIFY(AudioFixtures::writeFile(path, "12345\n"));
        QVERIFY(::chmod(encoded.constData(), mode_t(fileMode)) == 0);
    }
    if (anotherUsers && !UnprivilegedScope::giveToAnotherUser(path))
        QSKIP("Only root can give a file to another user");
    ProcessLockFile lock(path);
    QCOMPARE(lock.tryLock(), ProcessLockFile::Status::locked);
    struct stat file {};
    QVERIFY(::stat(encoded.constData(), &file) == 0);
    QCOMPARE(int(file.st_mode & 07777), modeAfter);
    // As root, the test tries it as another user too.
    const int refused = UnprivilegedScope::runAsAnotherUser([&encoded] {
        const int descriptor = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor >= 0)
            ::close(descriptor);
        return descriptor < 0 && errno == EACCES ? 1 : 0;
    });
    if (refused >= 0)
        QCOMPARE(refused == 1, !anotherUsers);
}

// A lock file that is another name of a file as well (a hard link) still takes the lock, but the
// process id is not written through it: the other file's bytes are someone's.
void LaunchTest::aLockFileWithAnotherNameIsNotWritten()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString path = own.path() + QStringLiteral("/quavermill.lock");
    const QString notes = own.path() + QStringLiteral("/notes.txt");
    const QByteArray mine("mine\n");
    QVERIFY(AudioFixtures::writeFile(notes, mine));
    QVERIFY(::link(QFile::encodeName(notes).constData(), QFile::encodeName(path).constData()) == 0);
    ProcessLockFile lock(path);
    QCOMPARE(lock.tryLock(), ProcessLockFile::Status::locked);
    ProcessLockFile another(path);
    QCOMPARE(another.tryLock(), ProcessLockFile::Status::held);
    QCOMPARE(RegularFile::read(notes, 64).bytes, mine);
}

// A FIFO at the lock's place is no lock, and is never opened: opening one may do something of its
// own.
void LaunchTest::aFifoAtTheLockPlaceIsNeverOpened()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString path = own.path() + QStringLiteral("/quavermill.lock");
    FifoFixture fifo(path);
    QVERIFY(fifo.isValid());
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN) >= 0);
    ProcessLockFile lock(path);
    QCOMPARE(lock.tryLock(), ProcessLockFile::Status::failed);
    // An open is queued as an event before it returns.
    alignas(inotify_event) char events[4096];
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));
    QVERIFY(!fifo.releasedAReader());
}

// A launch that waits for the lock while the file is removed (an earlier version removed it at its
// quit) or replaced locks, once the holder lets go, the file that the path names now: the next one
// finds that held, rather than lock a file of its own beside it.
void LaunchTest::aWaitingLockTakesTheFileThePathNames_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::addRow("removed") << false;
    QTest::addRow("replaced by a copy") << true;
}

void LaunchTest::aWaitingLockTakesTheFileThePathNames()
{
    QFETCH(bool, replaced);
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString path = own.path() + QStringLiteral("/quavermill.lock");
    auto holder = std::make_unique<ProcessLockFile>(path);
    QCOMPARE(holder->tryLock(), ProcessLockFile::Status::locked);
    ProcessLockFile waiting(path);
    QCOMPARE(waiting.tryLock(), ProcessLockFile::Status::held);
    QVERIFY(replaceOrRemove(path, replaced));
    holder.reset();
    QCOMPARE(waiting.tryLock(), ProcessLockFile::Status::locked);
    ProcessLockFile next(path);
    QCOMPARE(next.tryLock(), ProcessLockFile::Status::held);
}

// A lock file replaced or removed while an instance runs (by a sync tool, a restore, or a dotfile
// tool that puts a link or a folder in its place): the next launch still finds that instance
// listening, whether it takes a lock or can have none, brings its window forward and ends, rather
// than start beside it. Nothing is written through a link.
void LaunchTest::aLockFileReplacedUnderTheInstance_data()
{
    QTest::addColumn<QString>("by");
    QTest::addRow("removed") << "nothing";
    QTest::addRow("replaced by a copy") << "copy";
    QTest::addRow("replaced by a link") << "link";
    QTest::addRow("replaced by a folder") << "folder";
}

void LaunchTest::aLockFileReplacedUnderTheInstance()
{
    QFETCH(QString, by);
    const bool planted = by == QLatin1String("link") || by == QLatin1String("folder");
    const auto restore = qScopeGuard([this] { clearTheLockPlace(); });
    QProcess first;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(first, windowUpLine(), &output), qPrintable(output));
    if (planted)
        QVERIFY(plantAtTheLockPlace(by == QLatin1String("link")));
    else
        QVERIFY(replaceOrRemove(lockFile(), by == QLatin1String("copy")));
    QString second;
    QVERIFY2(launchBeside(&second), qPrintable(second));
    QCOMPARE(second.split(u'\n', Qt::SkipEmptyParts), QStringList{broughtForward});
    QVERIFY(first.state() == QProcess::Running);
    terminate(first);
    if (planted)
        QVERIFY(plantedIsIntact(by == QLatin1String("link")));
}

// Where no lock can be had from the first launch on (a lock file of root's that only root may open,
// left by a run as root on the user's home; a data home where the app's folder cannot be made), the
// app runs without one and says so, naming the folder; the next launch finds it listening all the
// same, brings its window forward and ends.
void LaunchTest::noLockFromTheFirstLaunchOn_data()
{
    QTest::addColumn<bool>("folderMade");
    QTest::addRow("a lock file of root's") << true;
    QTest::addRow("no folder can be made") << false;
}

void LaunchTest::noLockFromTheFirstLaunchOn()
{
    QFETCH(bool, folderMade);
    if (::geteuid() != 0)
        QSKIP("Needs root, to run the app as a user who cannot open root's file");
    QTemporaryDir root;
    QString problem;
    QVERIFY2(!makeAnotherUsersHome(root, &problem).isEmpty(), qPrintable(problem));
    const QString dataHome = root.path() + QStringLiteral("/home/data");
    const QString dataFolder = dataHome + QStringLiteral("/Quavermill");
    if (folderMade) {
        // Made by root, as a run under sudo -E makes it.
        const QString lock = dataFolder + QStringLiteral("/quavermill.lock");
        QVERIFY(AudioFixtures::writeFile(lock, "12345\n"));
        QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0600) == 0);
    } else {
        QVERIFY(QDir(dataFolder).removeRecursively());
        QVERIFY(::chmod(QFile::encodeName(dataHome).constData(), 0555) == 0);
    }
    QProcess first;
    startAsAnotherUser(first, root.path());
    QString output;
    QVERIFY2(waitForTheWindow(first, windowUpWithoutAFolder, &output), qPrintable(output));
    const QString unguarded = unguardedLine(dataFolder);
    QVERIFY2(output.split(u'\n').contains(unguarded), qPrintable(output));
    QString second;
    QVERIFY2(launchBeside(&second, root.path()), qPrintable(second));
    QCOMPARE(second.split(u'\n', Qt::SkipEmptyParts), QStringList{broughtForward});
    QVERIFY(first.state() == QProcess::Running);
    terminate(first);
}

// Where no lock can be had, a launch made while the running instance hangs waits for it, as where
// the lock is held, and starts once that instance has gone (killed here), without a lock.
void LaunchTest::anUnguardedLaunchStartsOnceTheInstanceHasGone()
{
    const auto restore = qScopeGuard([this] { clearTheLockPlace(); });
    QVERIFY(plantAtTheLockPlace(false));
    QProcess first;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(first, windowUpLine(), &output), qPrintable(output));
    ::kill(pid_t(first.processId()), SIGSTOP);
    QProcess next;
    prepare(next);
    next.start(QStringLiteral(QUAVERMILL_BINARY), {});
    QVERIFY(next.waitForStarted(patience));
    // It waits for an answer meanwhile, well within its ten seconds, rather than start beside it.
    QTest::qWait(1000);
    QString nextOutput = QString::fromUtf8(next.readAllStandardOutput());
    QVERIFY2(next.state() == QProcess::Running && !nextOutput.contains(QStringLiteral("[Instance]")),
             qPrintable(nextOutput));
    first.kill();
    QVERIFY(first.waitForFinished(patience));
    QVERIFY2(waitForTheWindow(next, windowUpLine(), &nextOutput), qPrintable(nextOutput));
    const QString unguarded = unguardedLine(appDataFolder());
    QVERIFY2(nextOutput.split(u'\n').contains(unguarded), qPrintable(nextOutput));
    QVERIFY2(!nextOutput.contains(QStringLiteral("already running")), qPrintable(nextOutput));
    terminate(next);
}

// An instance that takes no connections (its event loop hangs) whose lock file was removed: each
// later launch counts it as an instance, whether its socket's queue has room or is full, and adds
// one connection to that queue while it waits, so that launch after launch never fills it.
void LaunchTest::anInstanceThatTakesNoConnections_data()
{
    QTest::addColumn<bool>("full");
    QTest::addRow("room in its queue") << false;
    QTest::addRow("its queue full") << true;
}

void LaunchTest::anInstanceThatTakesNoConnections()
{
    QFETCH(bool, full);
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString dataFolder = own.path() + QStringLiteral("/Quavermill");
    QVERIFY(QDir().mkpath(dataFolder));
    const QString path = SingleInstanceGuard::socketPath(dataFolder);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const auto removeSocket = qScopeGuard([&path] { QFile::remove(path); });
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    sockaddr_un address{};
    QString problem;
    QVERIFY2(UserSocket::addressOf(path, &address, &problem), qPrintable(problem));
    QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 4) == 0);
    std::vector<int> queued;
    const auto closeQueued = qScopeGuard([&queued] {
        for (const int descriptor : queued)
            ::close(descriptor);
    });
    while (full) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        QVERIFY(descriptor >= 0);
        if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            QCOMPARE(errno, EAGAIN);
            ::close(descriptor);
            break;
        }
        queued.push_back(descriptor);
        QVERIFY(queued.size() < 1000);
    }

    SingleInstanceGuard launch(dataFolder);
    QCOMPARE(launch.claim(), SingleInstanceGuard::Claim::another);
    QCOMPARE(launch.askToShow(std::chrono::milliseconds(600)), SingleInstanceGuard::Answer::none);
    size_t connections = 0;
    for (int accepted; (accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++connections)
        ::close(accepted);
    // Its look at the socket, and the connection it asks on.
    QVERIFY2(connections - queued.size() <= 2, qPrintable(QString::number(connections - queued.size())));
}
// Two launches on one data folder that each claimed first: the lock file was removed or replaced
// between their claims (a sync tool, a restore), or neither can have a lock (a folder at its place).
// The socket decides then: the launch that binds second is told that another instance answers, and
// leaves the place, and its folder, as the first made them.
void LaunchTest::theLaunchThatBindsSecondIsASecondLaunch_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("leftSocket");
    QTest::addRow("lock file removed") << "removed" << false;
    QTest::addRow("lock file replaced") << "replaced" << false;
    QTest::addRow("no lock at all") << "folder" << false;
    // The first clears it and binds; the second finds the first's.
    QTest::addRow("lock file removed, a killed instance's socket left") << "removed" << true;
}

void LaunchTest::theLaunchThatBindsSecondIsASecondLaunch()
{
    QFETCH(QString, lock);
    QFETCH(bool, leftSocket);
    // A data folder of its own, for the guards keep their locks until this process ends, and a
    // runtime folder of its own, which nothing else writes in meanwhile.
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString dataFolder = own.path() + QStringLiteral("/Quavermill");
    const QString lockPath = dataFolder + QStringLiteral("/quavermill.lock");
    const bool none = lock == QLatin1String("folder");
    if (none)
        QVERIFY(QDir().mkpath(lockPath));
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const bool runtimeWasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restoreRuntime = qScopeGuard([&] {
        if (runtimeWasSet)
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    });
    const QString path = SingleInstanceGuard::socketPath(dataFolder);
    QCOMPARE(QFileInfo(path).absolutePath(), runtime.path());
    if (leftSocket) {
        const int killed = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        QString problem;
        QVERIFY2(UserSocket::addressOf(path, &address, &problem), qPrintable(problem));
        QVERIFY(::bind(killed, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
        ::close(killed);
    }
    const auto claimed = none ? SingleInstanceGuard::Claim::unguarded : SingleInstanceGuard::Claim::first;

    auto first = std::make_unique<SingleInstanceGuard>(dataFolder);
    SingleInstanceGuard second(dataFolder);
    QCOMPARE(first->claim(), claimed);
    if (!none)
        QVERIFY(replaceOrRemove(lockPath, lock == QLatin1String("replaced")));
    QCOMPARE(second.claim(), claimed);
    QCOMPARE(first->listen(), SingleInstanceGuard::Listening::reachable);
    struct stat bound {};
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &bound) == 0);
    QCOMPARE(second.listen(), SingleInstanceGuard::Listening::another);

    struct stat after {};
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &after) == 0);
    QCOMPARE(after.st_ino, bound.st_ino);
    QCOMPARE(UserSocket::connect(path).reach, UserSocket::Reach::connected);
    // The socket is bound under a name of the instance's own first: none stays beside it.
    QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(path).fileName()});
    // Once the first has gone, its socket with it, the next launch that listens is reachable.
    first.reset();
    QCOMPARE(UserSocket::connect(path).reach, UserSocket::Reach::nobody);
    SingleInstanceGuard next(dataFolder);
    QCOMPARE(next.listen(), SingleInstanceGuard::Listening::reachable);
}

// The real program claims first and binds second: its lock file is removed while its first bind
// waits (strace holds that call three seconds), and an instance (this test's guard) locks the file
// the path names now and listens meanwhile. The program asks that instance to show its window, says
// so and ends with status 0, before it touches the documents.
void LaunchTest::aProgramThatBindsSecondShowsTheFirstAndEnds()
{
    QProcess probe;
    probe.start(QStringLiteral("strace"), {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")});
    if (!probe.waitForFinished(patience) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("Needs strace, allowed to trace a program, to hold the launch's first bind");
    clearTheLockPlace();
    const auto restore = qScopeGuard([this] { clearTheLockPlace(); });
    QVERIFY(QDir().mkpath(m_env->documentsFolder()));
    const QString leftover = m_env->documentsFolder() + QStringLiteral("/.Favorites.json.quavermill-save-b1nd2d");
    QVERIFY(AudioFixtures::writeFile(leftover, "[\"a\""));
    const auto removeLeftover = qScopeGuard([&leftover] { QFile::remove(leftover); });
    const QMap<QString, QByteArray> before = documentsNow();

    QProcess late;
    prepare(late);
    // LeakSanitizer, in a sanitizer build, cannot run under a tracer.
    QProcessEnvironment environment = late.processEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    late.setProcessEnvironment(environment);
    late.start(QStringLiteral("strace"),
               {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                QStringLiteral("trace=bind"), QStringLiteral("-e"),
                QStringLiteral("inject=bind:delay_enter=3000000:when=1"), QStringLiteral(QUAVERMILL_BINARY)});
    QVERIFY(late.waitForStarted(patience));
    // Its lock taken (it writes its process id once it holds it) and its bind begun, the file goes,
    // and this test's guard takes the one made anew and listens.
    QVERIFY(QTest::qWaitFor([&] { return !RegularFile::read(lockFile(), 64).bytes.isEmpty(); }, patience));
    const auto program = pid_t(RegularFile::read(lockFile(), 64).bytes.trimmed().toLongLong());
    QVERIFY(program > 0);
    // strace lets the program run on when it is killed itself.
    const auto killProgram = qScopeGuard([program, &late] {
        if (late.state() != QProcess::NotRunning)
            ::kill(program, SIGKILL);
    });
    // Held in its bind, past its look at the socket's place, where nothing was yet.
    const QString inBind = QString::number(SYS_bind) + QLatin1Char(' ');
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile syscall(QStringLiteral("/proc/%1/syscall").arg(program));
            return syscall.open(QIODevice::ReadOnly) && QString::fromLatin1(syscall.read(256)).startsWith(inBind);
        },
        patience));
    QVERIFY(QFile::remove(lockFile()));
    SingleInstanceGuard running(appDataFolder());
    QCOMPARE(running.claim(), SingleInstanceGuard::Claim::first);
    int shown = 0;
    connect(&running, &SingleInstanceGuard::showRequested, this, [&shown] { ++shown; });
    QCOMPARE(running.listen(), SingleInstanceGuard::Listening::reachable);

    QVERIFY(QTest::qWaitFor([&late] { return late.state() == QProcess::NotRunning; }, patience));
    const QString output = QString::fromUtf8(late.readAllStandardOutput());
    QVERIFY2(late.exitStatus() == QProcess::NormalExit && late.exitCode() == 0,
             late.readAllStandardError().constData());
    QCOMPARE(output.split(u'\n', Qt::SkipEmptyParts), QStringList{broughtForward});
    QCOMPARE(shown, 1);
    QCOMPARE(documentsNow(), before);
}

// A launcher clicked three times starts one instance; the later launches wait for it to listen, ask
// it to show its window and end.
void LaunchTest::launchesAtOnceLeaveOneInstance()
{
    std::array<QProcess, 3> launches;
    for (QProcess &launch : launches) {
        prepare(launch);
        launch.start(QStringLiteral(QUAVERMILL_BINARY), {});
    }
    const auto running = [&launches] {
        return std::count_if(launches.begin(), launches.end(),
                             [](const QProcess &launch) { return launch.state() != QProcess::NotRunning; });
    };
    QDeadlineTimer deadline(patience);
    while (running() > 1 && !deadline.hasExpired()) {
        for (QProcess &launch : launches)
            launch.waitForFinished(50);
    }
    QCOMPARE(running(), 1);
    for (QProcess &launch : launches) {
        if (launch.state() != QProcess::NotRunning) {
            QString output;
            QVERIFY2(waitForTheWindow(launch, windowUpLine(), &output), qPrintable(output));
            terminate(launch);
            continue;
        }
        QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launch.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(launch.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 QStringList{broughtForward});
    }
}

// A user who closes the app and opens it again at once, while the last one still waits for its
// last statistics write (another process holds the database): the new launch starts once the last
// one has gone, rather than ask a quitting instance that no longer answers and end.
void LaunchTest::launchWhileTheLastQuitsRuns()
{
    PrivateSessionBus bus;
    QString problem;
    QVERIFY2(bus.start(&problem), qPrintable(problem));
    const QString song = queueALongSong(&problem);
    QVERIFY2(!song.isEmpty(), qPrintable(problem));
    const auto removeSong = qScopeGuard([&song] { QFile::remove(song); });

    QProcess last;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(last, windowUpLine(), &output, bus.address()), qPrintable(output));
    QVERIFY(playOverMpris(bus.address()));

    // The quit's last write waits for its bound of a few seconds; the next launch comes meanwhile.
    WriteLock database(StatisticsDatabase::defaultFilePath());
    last.terminate();
    QTest::qWait(300);
    QProcess next;
    prepare(next, bus.address());
    next.start(QStringLiteral(QUAVERMILL_BINARY), {});
    QVERIFY(last.waitForFinished(patience));
    output += QString::fromUtf8(last.readAllStandardOutput());
    QVERIFY2(output.contains(QStringLiteral("[Statistics] The database stayed locked")), qPrintable(output));
    QCOMPARE(last.exitStatus(), QProcess::NormalExit);
    database.release();

    QString nextOutput;
    QVERIFY2(waitForTheWindow(next, windowUpLine(), &nextOutput), qPrintable(nextOutput));
    QVERIFY2(!nextOutput.contains(QStringLiteral("[Instance]")), qPrintable(nextOutput));
    terminate(next);
}

// A quit while a scan worker is held in a file past the quit's wait for it (a disk that stopped
// answering): the quit ends with status 0 all the same, and saves the listening of the song that
// played. Whether the disk answers again as the quit begins, and the file's large cover then goes
// through Qt's reader as the quit ends, or it never answers while the app runs, and the worker
// stays inside its read (with a stream's lock, where a library reads through one).
void LaunchTest::aQuitLeavesAHeldScanWorkerBehind_data()
{
    QTest::addColumn<FileAccessHold::Access>("access");
    QTest::addColumn<bool>("letGoAtTheQuit");
    QTest::addRow("held opening, let go at the quit") << FileAccessHold::Access::open << true;
    QTest::addRow("held reading for good") << FileAccessHold::Access::read << false;
}

void LaunchTest::aQuitLeavesAHeldScanWorkerBehind()
{
    QFETCH(FileAccessHold::Access, access);
    QFETCH(bool, letGoAtTheQuit);
    PrivateSessionBus bus;
    QString problem;
    QVERIFY2(bus.start(&problem), qPrintable(problem));
    const QString song = queueALongSong(&problem);
    QVERIFY2(!song.isEmpty(), qPrintable(problem));
    // The library as a launch before cached it, so that the queue plays before the scan.
    const std::optional<Song> read = MusicFileScanner().extractMetadata(song);
    QVERIFY(read);
    QVERIFY2(LibraryCache().save({*read}, m_musicFolder, &problem), qPrintable(problem));
    // A song added since, whose cover (4000 x 4000, interlaced) Qt's reader decodes, some 64 MB.
    QImage bars(4000, 4000, QImage::Format_RGB888);
    for (int x = 0; x < bars.width(); ++x)
        bars.setPixel(x, 0, qRgb(x * 7 % 256, x * 13 % 256, x * 29 % 256));
    for (int y = 1; y < bars.height(); ++y)
        std::memcpy(bars.scanLine(y), bars.constScanLine(0), size_t(bars.bytesPerLine()));
    AudioFixtures::Tags tags;
    tags.title = tags.artist = tags.album = QStringLiteral("Held");
    tags.picture = AudioFixtures::interlacedPng(bars);
    const QString held = m_musicFolder + QStringLiteral("/held.mp3");
    QVERIFY2(AudioFixtures::makeAudio(held, tags, 0.2, &problem), qPrintable(problem));
    const auto removeSongs = qScopeGuard([&] {
        QFile::remove(song);
        QFile::remove(held);
        QDir(m_env->documentsFolder()).removeRecursively();
    });
    auto hold = std::make_unique<FileAccessHold>(held, access);
    if (!hold->problem().isEmpty())
        QSKIP(qPrintable(QStringLiteral("Accesses cannot be held here: ") + hold->problem()));
    const auto sessionsBefore = [] {
        SQLite::Database database(StatisticsDatabase::defaultFilePath().toStdString(), SQLite::OPEN_READONLY);
        return database.execAndGet("SELECT COALESCE(MAX(id), 0) FROM playingSessions").getInt64();
    };
    const qint64 lastSession = QFileInfo::exists(StatisticsDatabase::defaultFilePath()) ? sessionsBefore() : 0;

    QProcess app;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(app, windowUpLine(), &output, bus.address()), qPrintable(output));
    QVERIFY(playOverMpris(bus.address()));
    QElapsedTimer played;
    played.start();
    // The scan that follows the cache's load waits in the new song's file.
    QVERIFY(hold->waitForAHeldAccess(std::chrono::milliseconds(patience)));
    QCOMPARE(hold->heldProcesses().front(), int(app.processId()));
    QTest::qWait(int(std::max<qint64>(0, 2500 - played.elapsed())));

    app.terminate();
    if (letGoAtTheQuit)
        hold.reset();
    verifyItEndsCleanly(app);
    hold.reset();
    if (QTest::currentTestFailed())
        return;
    // The quit wrote the seconds played, which the session's first write (at its start) had not.
    SQLite::Database database(StatisticsDatabase::defaultFilePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement saved(database, "SELECT MAX(accumulatedDuration) FROM playingSessions WHERE id > ?");
    saved.bind(1, static_cast<int64_t>(lastSession));
    QVERIFY(saved.executeStep());
    QVERIFY2(saved.getColumn(0).getInt() >= 2, saved.getColumn(0).getText());
}

// A launch that waits for the lock (held here, by a process that never answers) ends at once when
// the user presses Ctrl+C, closes its terminal or logs out, rather than at the end of its wait.
void LaunchTest::aWaitingLaunchEndsAtASignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addRow("SIGINT") << SIGINT;
    QTest::addRow("SIGTERM") << SIGTERM;
    QTest::addRow("SIGHUP") << SIGHUP;
}

void LaunchTest::aWaitingLaunchEndsAtASignal()
{
    QFETCH(int, signal);
    QVERIFY(QDir().mkpath(QFileInfo(lockFile()).absolutePath()));
    ProcessLockFile held(lockFile());
    QCOMPARE(held.tryLock(), ProcessLockFile::Status::locked);
    QProcess launch;
    prepare(launch);
    launch.start(QStringLiteral(QUAVERMILL_BINARY), {});
    QVERIFY(launch.waitForStarted(patience));
    // It has opened the lock file: it found the lock held, and waits.
    const QString lock = QFileInfo(lockFile()).canonicalFilePath();
    QTRY_VERIFY_WITH_TIMEOUT(openFilesOf(launch.processId()).contains(lock) || launch.state() != QProcess::Running,
                             patience);
    ::kill(pid_t(launch.processId()), signal);
    QVERIFY(launch.waitForFinished(patience));
    const QString output = QString::fromUtf8(launch.readAllStandardOutput());
    QVERIFY2(launch.exitStatus() == QProcess::CrashExit, qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("[Instance]")), qPrintable(output));
}

// Only a socket that an earlier instance left is removed from the place the instance listens on:
// anything else there stays as it is (a link's target too), and the app runs without listening.
void LaunchTest::whatIsAtTheSocketPathIsKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("a regular file") << "file";
    QTest::addRow("a FIFO") << "fifo";
    QTest::addRow("a link to a file") << "link";
    QTest::addRow("a link to nothing") << "dangling link";
}

void LaunchTest::whatIsAtTheSocketPathIsKept()
{
    QFETCH(QString, kind);
    const QString path = SingleInstanceGuard::socketPath(appDataFolder());
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString target = m_env->root() + QStringLiteral("/mine.txt");
    const QByteArray mine("mine\n");
    const auto removePlanted = qScopeGuard([&] {
        QFile::remove(path);
        QFile::remove(target);
    });
    std::unique_ptr<FifoFixture> fifo;
    if (kind == QLatin1String("file")) {
        QVERIFY(AudioFixtures::writeFile(path, mine));
    } else if (kind == QLatin1String("fifo")) {
        fifo = std::make_unique<FifoFixture>(path);
        QVERIFY(fifo->isValid());
    } else {
        if (kind == QLatin1String("link"))
            QVERIFY(AudioFixtures::writeFile(target, mine));
        QVERIFY(QFile::link(target, path));
    }
    const auto typeOf = [](const QString &at) {
        struct stat file {};
        return ::lstat(QFile::encodeName(at).constData(), &file) == 0 ? int(file.st_mode & S_IFMT) : -1;
    };
    const int plantedType = typeOf(path);

    QProcess app;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(app, windowUpLine(), &output), qPrintable(output));
    const QString unreachable = QStringLiteral("[Instance] Later launches cannot reach this one: \"") + path
        + QStringLiteral("\" is not a socket, and is left as it is");
    QVERIFY2(output.split(u'\n').contains(unreachable), qPrintable(output));
    QCOMPARE(typeOf(path), plantedType);
    terminate(app);
    QCOMPARE(typeOf(path), plantedType);
    if (kind == QLatin1String("file"))
        QCOMPARE(RegularFile::read(path, 64).bytes, mine);
    if (kind == QLatin1String("link"))
        QCOMPARE(RegularFile::read(target, 64).bytes, mine);
    if (fifo)
        QVERIFY(!fifo->releasedAReader());
}

// Without a runtime folder the app's socket is in the temporary folder, which other users share.
// Another user's socket there (root's, here) is no answer: a launch beside an instance that could
// not listen, for root's socket is in its place, waits rather than take root's answer, and starts
// once that instance has gone. Root's socket stays as it is.
void LaunchTest::anotherUsersSocketIsNoAnswer()
{
    if (::geteuid() != 0)
        QSKIP("Needs root, to run the app as another user beside a socket of root's");
    QTemporaryDir root;
    QString problem;
    const QString socketPath = makeAnotherUsersHome(root, &problem);
    QVERIFY2(!socketPath.isEmpty(), qPrintable(problem));
    // Any user may connect to it, and it answers as an instance would.
    QLocalServer roots;
    roots.setSocketOptions(QLocalServer::WorldAccessOption);
    QVERIFY2(roots.listen(socketPath), qPrintable(roots.errorString()));
    QList<qint64> callers;
    connect(&roots, &QLocalServer::newConnection, &roots, [&roots, &callers] {
        while (QLocalSocket *caller = roots.nextPendingConnection()) {
            ucred peer{};
            socklen_t length = sizeof peer;
            if (::getsockopt(int(caller->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0)
                callers.append(peer.pid);
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            connect(caller, &QLocalSocket::readyRead, caller, [caller] {
                if (caller->bytesAvailable() >= 5 && caller->read(5) == "show\n")
                    caller->write("shown\n");
            });
        }
    });

    QProcess first;
    startAsAnotherUser(first, root.path());
    QString output;
    QVERIFY2(waitForTheWindow(first, windowUpWithoutAFolder, &output), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("[Instance] Later launches cannot reach this one: ")), qPrintable(output));
    QProcess next;
    startAsAnotherUser(next, root.path());
    QVERIFY(next.waitForStarted(patience));
    // It has found the lock held, and waits while the instance runs, a while.
    const QString lock = root.path() + QStringLiteral("/home/data/Quavermill/quavermill.lock");
    QTRY_VERIFY_WITH_TIMEOUT(openFilesOf(next.processId()).contains(lock) || next.state() != QProcess::Running,
                             patience);
    QTest::qWait(500);
    // Root's socket is no socket of its user's: it never connected there.
    QVERIFY(!callers.contains(next.processId()));
    // Gone at once, so the launch's wait of ten seconds never depends on how long a quit takes on a
    // loaded machine: the kernel lets go of the lock with the process.
    first.kill();
    QVERIFY(first.waitForFinished(patience));
    QString nextOutput;
    QVERIFY2(waitForTheWindow(next, windowUpWithoutAFolder, &nextOutput), qPrintable(nextOutput));
    QVERIFY2(!nextOutput.contains(broughtForward), qPrintable(nextOutput));
    terminate(next);
    struct stat kept {};
    QVERIFY(::lstat(QFile::encodeName(socketPath).constData(), &kept) == 0);
    QVERIFY(S_ISSOCK(kept.st_mode) && kept.st_uid == 0);
}

// The instance follows only its own user's requests: root may connect to any socket, but is not
// answered, while a launch of the instance's user is.
void LaunchTest::anInstanceAnswersOnlyItsUser()
{
    if (::geteuid() != 0)
        QSKIP("Needs root, to run the app as another user");
    QTemporaryDir root;
    QString problem;
    const QString socketPath = makeAnotherUsersHome(root, &problem);
    QVERIFY2(!socketPath.isEmpty(), qPrintable(problem));
    QProcess instance;
    startAsAnotherUser(instance, root.path());
    QString output;
    QVERIFY2(waitForTheWindow(instance, windowUpWithoutAFolder, &output), qPrintable(output));

    QLocalSocket asRoot;
    asRoot.connectToServer(socketPath);
    QVERIFY2(asRoot.waitForConnected(patience), qPrintable(asRoot.errorString()));
    asRoot.write("show\n");
    asRoot.flush();
    // The instance ends the connection, answered or not.
    QVERIFY(asRoot.state() == QLocalSocket::UnconnectedState || asRoot.waitForDisconnected(patience));
    QCOMPARE(asRoot.readAll(), QByteArray());

    verifyALaunchBesideIsSentBack(root.path());
    terminate(instance);
}

// Without a runtime folder, a link at the socket's place in the shared temporary folder (root's, in
// a folder of root's, which the kernel lets any user follow) may lead to any socket, one of this
// user's own instances of another data folder among them: it is not followed. The launch starts,
// leaves the link as it is, and the socket it leads to hears nothing.
void LaunchTest::aLinkAtTheSocketPlaceIsNotFollowed()
{
    if (::geteuid() != 0)
        QSKIP("Needs root, to run the app as another user beside a link of root's");
    QTemporaryDir root;
    QString problem;
    const QString socketPath = makeAnotherUsersHome(root, &problem);
    QVERIFY2(!socketPath.isEmpty(), qPrintable(problem));
    QLocalServer linked;
    linked.setSocketOptions(QLocalServer::WorldAccessOption);
    QVERIFY2(linked.listen(root.path() + QStringLiteral("/tmp/listening")), qPrintable(linked.errorString()));
    int callers = 0;
    connect(&linked, &QLocalServer::newConnection, &linked, [&linked, &callers] {
        while (QLocalSocket *caller = linked.nextPendingConnection()) {
            ++callers;
            caller->deleteLater();
        }
    });
    QVERIFY(QFile::link(linked.fullServerName(), socketPath));

    QProcess app;
    startAsAnotherUser(app, root.path());
    QString output;
    QVERIFY2(waitForTheWindow(app, windowUpWithoutAFolder, &output), qPrintable(output));
    const QString unreachable = QStringLiteral("[Instance] Later launches cannot reach this one: \"") + socketPath
        + QStringLiteral("\" is not a socket, and is left as it is");
    QVERIFY2(output.split(u'\n').contains(unreachable), qPrintable(output));
    terminate(app);
    QCoreApplication::processEvents();
    QCOMPARE(callers, 0);
    QCOMPARE(QFile::symLinkTarget(socketPath), linked.fullServerName());
}

// The quit removes the socket it listened on only while the path still names it: one put in its
// place since (by an instance that started after the socket and the lock file were both removed
// under this one) stays, and so does anything else there.
void LaunchTest::aQuitLeavesWhatTookItsSocketPlace_data()
{
    QTest::addColumn<bool>("socket");
    QTest::addRow("another instance's socket") << true;
    QTest::addRow("a file") << false;
}

void LaunchTest::aQuitLeavesWhatTookItsSocketPlace()
{
    QFETCH(bool, socket);
    const QString path = SingleInstanceGuard::socketPath(appDataFolder());
    QProcess app;
    QString output;
    QVERIFY2(startUntilTheWindowIsUp(app, windowUpLine(), &output), qPrintable(output));
    QVERIFY(QFile::remove(path));
    QLocalServer another;
    const auto removePlaced = qScopeGuard([&] {
        another.close();
        QFile::remove(path);
    });
    if (socket)
        QVERIFY2(another.listen(path), qPrintable(another.errorString()));
    else
        QVERIFY(AudioFixtures::writeFile(path, "mine\n"));
    struct stat placed {};
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &placed) == 0);
    terminate(app);
    struct stat left {};
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &left) == 0);
    QCOMPARE(left.st_ino, placed.st_ino);
}

namespace {
const QByteArray linkedBytes("mine\n");
} // namespace

bool LaunchTest::plantAtTheLockPlace(bool link) const
{
    QFile::remove(lockFile());
    if (link)
        return AudioFixtures::writeFile(linkedFile(), linkedBytes) && QFile::link(linkedFile(), lockFile());
    return QDir().mkpath(lockFile() + QStringLiteral("/inside"));
}

bool LaunchTest::plantedIsIntact(bool link) const
{
    if (link)
        return RegularFile::read(linkedFile(), 64).bytes == linkedBytes;
    return QFileInfo::exists(lockFile() + QStringLiteral("/inside"));
}

void LaunchTest::clearTheLockPlace() const
{
    QFile::remove(lockFile());
    QDir(lockFile()).removeRecursively();
    QFile::remove(linkedFile());
}

QStringList LaunchTest::othersBeside(const QString &document)
{
    const QFileInfo file(document);
    QStringList names = file.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeOne(file.fileName());
    return names;
}

QStringList LaunchTest::openFilesOf(qint64 pid)
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    QStringList targets;
    for (const QString &fd : descriptors.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        targets.append(QFile::symLinkTarget(descriptors.filePath(fd)));
    return targets;
}

bool LaunchTest::killANamedSave(const QString &path, QStringList *left, QString *problem)
{
    const QFileInfo document(path);
    const QString folder = document.absolutePath();
    const QStringList before = othersBeside(path);
    // A kill that falls between one save's rename and the next save's first step leaves nothing;
    // the next attempt then kills a later save.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE) < 0) {
            *problem = QString::fromLocal8Bit(std::strerror(errno));
            if (watch >= 0)
                ::close(watch);
            return false;
        }
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QProcess save;
        save.setProcessChannelMode(QProcess::SeparateChannels);
        save.start(QStringLiteral(ENDLESS_SAVE_BINARY), {path, QStringLiteral("32"), QStringLiteral("named")});
        if (!save.waitForStarted(patience)) {
            *problem = save.errorString();
            return false;
        }
        // Renaming the document into place is no creation: the first file created is the save's
        // temporary file.
        bool created = false;
        QDeadlineTimer deadline(patience);
        while (!created && !deadline.hasExpired() && !save.waitForFinished(0)) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char events[4096];
            const ssize_t length = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                if (event->len > 0 && QFile::decodeName(event->name) != document.fileName())
                    created = true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        if (created)
            ::kill(pid_t(save.processId()), SIGKILL);
        else
            save.kill();
        save.waitForFinished(patience);
        if (!created) {
            *problem = QStringLiteral("The save made no file: ") + QString::fromLocal8Bit(save.readAllStandardError());
            return false;
        }
        *left = othersBeside(path);
        for (const QString &name : before)
            left->removeOne(name);
        if (!left->isEmpty())
            return true;
    }
    *problem = QStringLiteral("No kill left anything beside the document.");
    return false;
}

bool LaunchTest::killAnUnnamedSave(const QString &path, QStringList *left, QString *problem)
{
    const QStringList before = othersBeside(path);
    // The save's file while it has no name: "/proc/<pid>/fd" shows it as "<folder>/#<inode> (deleted)".
    const QString unnamedStart = QFileInfo(path).absolutePath() + QStringLiteral("/#");
    const auto holdsAnUnnamedFile = [&unnamedStart](qint64 pid) {
        const QStringList open = openFilesOf(pid);
        return std::any_of(open.begin(), open.end(), [&unnamedStart](const QString &target) {
            return target.startsWith(unnamedStart) && target.endsWith(QStringLiteral(" (deleted)"));
        });
    };
    QProcess save;
    save.setProcessChannelMode(QProcess::SeparateChannels);
    save.start(QStringLiteral(ENDLESS_SAVE_BINARY), {path, QStringLiteral("32")});
    if (!save.waitForStarted(patience)) {
        *problem = save.errorString();
        return false;
    }
    const auto pid = pid_t(save.processId());
    bool caught = false;
    QDeadlineTimer deadline(patience);
    while (!caught && !deadline.hasExpired() && !save.waitForFinished(0)) {
        if (!holdsAnUnnamedFile(pid))
            continue;
        // Stopped, it cannot name the file between the look and the kill.
        ::kill(pid, SIGSTOP);
        caught = holdsAnUnnamedFile(pid);
        if (!caught)
            ::kill(pid, SIGCONT);
    }
    ::kill(pid, SIGKILL);
    save.waitForFinished(patience);
    if (!caught) {
        *problem = QStringLiteral("The save was never caught writing: ") + QString::fromLocal8Bit(save.readAllStandardError());
        return false;
    }
    *left = othersBeside(path);
    for (const QString &name : before)
        left->removeOne(name);
    return true;
}

void LaunchTest::prepare(QProcess &app, const QString &sessionBus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Without a bus of the test's own, no media keys: the program carries on without one.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       sessionBus.isEmpty() ? QStringLiteral("unix:path=/nonexistent/bus") : sessionBus);
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
}

QString LaunchTest::makeAnotherUsersHome(const QTemporaryDir &root, QString *problem)
{
    if (!root.isValid()) {
        *problem = root.errorString();
        return {};
    }
    const QString home = root.path() + QStringLiteral("/home");
    const QString dataFolder = home + QStringLiteral("/data/Quavermill");
    const QString temporary = root.path() + QStringLiteral("/tmp");
    const QString rejected = temporary + QStringLiteral("/runtime-nobody");
    const QByteArray encodedHome = QFile::encodeName(home);
    if (!QDir().mkpath(dataFolder) || !QDir().mkpath(home + QStringLiteral("/config"))
        || !QDir().mkpath(home + QStringLiteral("/cache")) || !QDir().mkpath(rejected)
        || ::chmod(QFile::encodeName(root.path()).constData(), 0755) != 0
        || ::chmod(QFile::encodeName(temporary).constData(), 01777) != 0
        || ::chmod(QFile::encodeName(rejected).constData(), 0700) != 0
        || !UnprivilegedScope::giveToAnotherUser(home)) {
        *problem = QStringLiteral("The other user's folders could not be made in ") + root.path();
        return {};
    }
    // The folder's ancestors must let others through (a temporary folder under /tmp does).
    if (UnprivilegedScope::runAsAnotherUser([&encodedHome] { return ::access(encodedHome.constData(), W_OK) == 0; })
        != 1) {
        *problem = QStringLiteral("The user \"nobody\" cannot reach ") + home
            + QStringLiteral("; point TMPDIR at a folder others may pass through");
        return {};
    }
    return temporary + QLatin1Char('/') + SingleInstanceGuard::socketName(dataFolder);
}

void LaunchTest::startAsAnotherUser(QProcess &app, const QString &root)
{
    prepare(app);
    const QString home = root + QStringLiteral("/home");
    QProcessEnvironment environment = app.processEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(home);
    UnprivilegedScope::startAsAnotherUser(app);
    app.start(QStringLiteral(QUAVERMILL_BINARY), {});
}

bool LaunchTest::launchBeside(QString *output, const QString &anotherUsersRoot)
{
    QProcess second;
    if (anotherUsersRoot.isEmpty()) {
        prepare(second);
        second.start(QStringLiteral(QUAVERMILL_BINARY), {});
    } else {
        startAsAnotherUser(second, anotherUsersRoot);
    }
    const bool ended = second.waitForStarted(patience) && second.waitForFinished(patience);
    *output = QString::fromUtf8(second.readAllStandardOutput());
    if (!ended) {
        second.kill();
        second.waitForFinished(patience);
        return false;
    }
    return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
}

void LaunchTest::verifyALaunchBesideIsSentBack(const QString &anotherUsersRoot)
{
    QString second;
    QVERIFY2(launchBeside(&second, anotherUsersRoot), qPrintable(second));
    QVERIFY2(second.contains(broughtForward), qPrintable(second));
}

QMap<QString, QByteArray> LaunchTest::documentsNow() const
{
    QMap<QString, QByteArray> files;
    const QDir documents(m_env->documentsFolder());
    for (const QString &name : documents.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, RegularFile::read(documents.filePath(name), 1 << 20).bytes);
    return files;
}

bool LaunchTest::startUntilTheWindowIsUp(QProcess &app, const QString &windowUp, QString *output,
                                         const QString &sessionBus)
{
    prepare(app, sessionBus);
    app.start(QStringLiteral(QUAVERMILL_BINARY), {});
    return waitForTheWindow(app, windowUp, output);
}

bool LaunchTest::waitForTheWindow(QProcess &app, const QString &windowUp, QString *output)
{
    if (!app.waitForStarted(patience)) {
        *output += app.errorString();
        return false;
    }
    QDeadlineTimer deadline(patience);
    while (!deadline.hasExpired() && app.state() == QProcess::Running) {
        app.waitForReadyRead(100);
        *output += QString::fromUtf8(app.readAllStandardOutput());
        if (output->split(QLatin1Char('\n')).contains(windowUp))
            return true;
    }
    return false;
}

QString LaunchTest::queueALongSong(QString *problem) const
{
    const QString documents = m_env->documentsFolder();
    QDir(documents).removeRecursively();
    QDir().mkpath(documents);
    const QString song = AudioFixtures::makeTone(m_musicFolder, QStringLiteral("long"), QStringLiteral("flac"), 60,
                                                 problem);
    if (song.isEmpty())
        return {};
    PlaylistStateManager queue;
    queue.setPlaylistState(PlaylistState{{song}, 0});
    if (!queue.savePlaylistState()) {
        *problem = QStringLiteral("The queue could not be saved");
        return {};
    }
    return song;
}

bool LaunchTest::playOverMpris(const QString &sessionBus)
{
    QDBusConnection client = QDBusConnection::connectToBus(sessionBus, QStringLiteral("launch-test"));
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("launch-test")); });
    const auto mpris = [&client](const QString &interface, const QString &method, const QVariantList &arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(MprisService::serviceName,
                                                           QStringLiteral("/org/mpris/MediaPlayer2"), interface, method);
        call.setArguments(arguments);
        return client.call(call, QDBus::Block, 5000);
    };
    return QTest::qWaitFor(
        [&] {
            mpris(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Play"), {});
            const QDBusMessage status = mpris(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                              {QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                               QStringLiteral("PlaybackStatus")});
            return !status.arguments().isEmpty()
                && status.arguments().first().value<QDBusVariant>().variant().toString() == QLatin1String("Playing");
        },
        patience);
}

void LaunchTest::terminate(QProcess &app)
{
    app.terminate(); // SIGTERM
    verifyItEndsCleanly(app);
}

void LaunchTest::verifyItEndsCleanly(QProcess &app)
{
    QVERIFY2(app.waitForFinished(patience), "still running after SIGTERM");
    // What the program wrote to standard error (a sanitizer's report, say) explains an unclean end.
    const QByteArray errors = app.readAllStandardError();
    QVERIFY2(app.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(app.exitCode() == 0, errors.constData());
}

QTEST_GUILESS_MAIN(LaunchTest)
#include "tst_launch.moc"
