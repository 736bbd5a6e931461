/*
 * Tests MusicFileScanner on real temporary folders: which files the recursive walk keeps, which
 * errors a missing, plain-file or unreadable root throws, and how the scan loop prints, reports
 * progress, skips files that fail and honours a stop request. initTestCase makes one
 * TestEnvironment for the whole run, and its documents folder is where the constructor puts its
 * cover folder. init gives every test a fresh QTemporaryDir. Most tests inject a fake metadata
 * source so only the walk and the loop are exercised. Tests that swap files during a scan use the
 * system factory and real audio, so real readers meet real bytes.
 */
#include "AudioFixtures.h"
#include "FifoFixture.h"
#include "MusicFileScanner.h"
#include "TestEnvironment.h"
#include "UnprivilegedScope.h"
#include "tst_flacogg_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>


namespace {

// Every file reads as an untagged song of one second; the walk and the loop are what is tested.
MetadataSourceFactory untaggedSource()
{
    Fixtures::SourceReport report;
    report.duration = MetadataLoad<double>::success(1.0);
    return Fixtures::reporting(report);
}

// Fails the metadata of files whose name contains "bad".
MetadataSourceFactory failingForBadFiles()
{
    // The check runs once per opened file. In failedFilesAreSkippedButCounted only "2 bad.mp3"
    // gets a failed item list, while its duration still loads.
    return [](const OpenedAudioFile &file) -> std::unique_ptr<MetadataSource> {
        Fixtures::SourceReport report;
        report.duration = MetadataLoad<double>::success(1.0);
        if (file.path().contains(QLatin1String("bad")))
            report.items = MetadataLoad<QList<MetadataItem>>::failure(QStringLiteral("unreadable"));
        return std::make_unique<Fixtures::FakeMetadataSource>(report);
    };
}

// Writes an empty file. A failing QVERIFY returns from this helper only, so the test is marked
// failed but its body carries on.
void touch(const QString &path)
{
    QVERIFY(AudioFixtures::writeFile(path, QByteArray()));
}

// The index is zero-padded to two digits (7 gives song07.mp3), so name order matches creation
// order for up to 100 files, and tests can compare the returned list with the scan's order.
QStringList numberedFiles(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << folder + QStringLiteral("/song%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        touch(paths.last());
    }
    return paths;
}

// A listening Unix socket at the path; its descriptor, or -1.
int bindSocket(const QString &path)
{
    // Byte form of the path, since sun_path takes raw bytes, not a QString.
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for a terminating zero. The address was zero-initialised, so any name
    // shorter than the field stays terminated, and a longer one gives -1.
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // A failed socket() leaves fd at -1, and the condition below lets that through to the return.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind is the step that creates the socket entry at the path, and that entry is what the
    // scanner must find there.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// std::rename replaces an existing target, which QFile::rename refuses to do, so tests can move
// another song over a path that is already taken or opened.
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// Each slot is one test case. init runs before every one of them, so no test sees another's files.
class TestMusicFileScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void constructionMakesTheCoverFolder();
    void walkKeepsSupportedVisibleFiles();
    void walkOfAFileThrows();
    void missingFolderThrows();
    void emptyFolderReportsZero();
    void progressAndCountLines_data();
    void progressAndCountLines();
    void failedFilesAreSkippedButCounted();
    void fileDeletedBeforeItsTurn();
    void fileNoLongerRegularIsSkipped_data();
    void fileNoLongerRegularIsSkipped();
    void readersReadTheOpenedFile_data();
    void readersReadTheOpenedFile();
    void stopEndsAtTheNextFile();
    void nameThatIsNotUtf8();
    void readerLoadErrorIsPrintedUnchanged();
    void unreadableFolderThrows();

private:
    // Made once in initTestCase and kept for every test in the run.
    std::unique_ptr<TestEnvironment> m_environment;
    // Replaced in init, which deletes the previous test's folder and its contents.
    std::unique_ptr<QTemporaryDir> m_music;
};

void TestMusicFileScanner::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
}

void TestMusicFileScanner::init()
{
    m_music = std::make_unique<QTemporaryDir>();
    QVERIFY(m_music->isValid());
}

void TestMusicFileScanner::constructionMakesTheCoverFolder()
{
    const QString expected = m_environment->documentsFolder() + QStringLiteral("/MusicCovers");
    // Removes the folder first, so the constructor itself must create it. The console then holds
    // exactly one line: the folder's path.
    QDir(expected).removeRecursively();
    ConsoleCapture console;
    const MusicFileScanner scanner(untaggedSource());
    QCOMPARE(console.finish(), QStringList{expected});
    QCOMPARE(scanner.coverCacheDirectory(), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void TestMusicFileScanner::walkKeepsSupportedVisibleFiles()
{
    const QString root = m_music->path();
    // Mixes case-insensitive extensions (B.MP3, c.Flac) with names the walk must drop: an
    // unsupported suffix, no dot, a name that is only "mp3", hidden files and folders, and
    // "l.mp3.bak", where only the last suffix counts.
    for (const char *name : {"a.mp3", "B.MP3", "c.Flac", "d.txt", "noextension", "mp3", ".hidden.mp3",
                             ".hiddenfolder/e.mp3", "sub/f.m4a", "sub/deeper/g.ogg", "sub/h.aac", "sub/i.wav",
                             "sub/j.aiff", "sub/k.wma", "sub/l.mp3.bak", "sub/.m.wma"})
        touch(root + QLatin1Char('/') + QLatin1String(name));

    // Links are skipped: a linked folder is never entered, a link to a file inside would make it
    // two songs, and one to a file outside would pull that file into the library.
    QTemporaryDir outside;
    touch(outside.path() + QStringLiteral("/outside.mp3"));
    QVERIFY(QFile::link(outside.path(), root + QStringLiteral("/linkedfolder")));
    QVERIFY(QFile::link(outside.path() + QStringLiteral("/outside.mp3"), root + QStringLiteral("/linked.mp3")));
    // A link to a file inside the root. Listing it would make a.mp3 appear twice.
    QVERIFY(QFile::link(root + QStringLiteral("/a.mp3"), root + QStringLiteral("/second name of a.mp3")));
    // A dangling link. Its target never exists.
    QVERIFY(QFile::link(root + QStringLiteral("/nowhere.mp3"), root + QStringLiteral("/dangling.mp3")));

    const MusicFileScanner scanner(untaggedSource());
    QStringList files = scanner.getAudioFiles(root);
    // Walk order is not under test here. QString sorts by code unit, so "B.MP3" comes before
    // "a.mp3", as the expected list has it.
    files.sort();
    QStringList expected;
    for (const char *name : {"B.MP3", "a.mp3", "c.Flac", "sub/deeper/g.ogg", "sub/f.m4a", "sub/h.aac",
                             "sub/i.wav", "sub/j.aiff", "sub/k.wma"})
        expected << root + QLatin1Char('/') + QLatin1String(name);
    QCOMPARE(files, expected);
}

// A root that is a regular file fails as a permission error, not as an invalid path. The
// description nests the folder-access message inside the scan-failure message.
void TestMusicFileScanner::walkOfAFileThrows()
{
    const QString file = m_music->path() + QStringLiteral("/plain.mp3");
    touch(file);
    MusicFileScanner scanner(untaggedSource());
    try {
        scanner.scanMusicFiles(file);
        QFAIL("a file is no folder to scan");
    } catch (const MusicScanError &error) {
        QCOMPARE(error.kind(), MusicScanError::Kind::PermissionDenied);
        QCOMPARE(error.errorDescription(),
                 QStringLiteral("权限错误: 扫描文件夹失败: 权限错误: 无法访问文件夹: ") + file);
    }
}

// A root that does not exist is the only case here that gives Kind::InvalidPath.
void TestMusicFileScanner::missingFolderThrows()
{
    const QString missing = m_music->path() + QStringLiteral("/gone");
    MusicFileScanner scanner(untaggedSource());
    try {
        scanner.scanMusicFiles(missing);
        QFAIL("a missing folder must throw");
    } catch (const MusicScanError &error) {
        QCOMPARE(error.kind(), MusicScanError::Kind::InvalidPath);
        QCOMPARE(error.errorDescription(), QStringLiteral("路径错误: 路径不存在: ") + missing);
    }
}

void TestMusicFileScanner::emptyFolderReportsZero()
{
    // The only file has an unsupported suffix, so the file list is empty.
    touch(m_music->path() + QStringLiteral("/notes.txt"));
    MusicFileScanner scanner(untaggedSource());
    int calls = 0;
    ConsoleCapture console;
    const QList<Song> songs = scanner.scanMusicFiles(m_music->path(), [&calls](qint64, qint64) { ++calls; });
    // The start and finish lines are still printed for zero files, while the progress callback
    // never runs.
    QCOMPARE(console.finish(), (QStringList{QStringLiteral("开始扫描 0 个音频文件..."),
                                           QStringLiteral("扫描完成！共找到 0 首歌曲")}));
    QVERIFY(songs.isEmpty());
    QCOMPARE(calls, 0);
}

void TestMusicFileScanner::progressAndCountLines_data()
{
    QTest::addColumn<int>("fileCount");
    QTest::addColumn<QStringList>("countLines");
    // A count line comes after every tenth file and after the last one. For 25 files that gives
    // 10, 20 and 25. For 7 files it gives only 7.
    QTest::newRow("25 files") << 25
                              << QStringList{QStringLiteral("已处理 10/25 个文件"), QStringLiteral("已处理 20/25 个文件"),
                                             QStringLiteral("已处理 25/25 个文件")};
    QTest::newRow("7 files") << 7 << QStringList{QStringLiteral("已处理 7/7 个文件")};
}

void TestMusicFileScanner::progressAndCountLines()
{
    QFETCH(int, fileCount);
    QFETCH(QStringList, countLines);
    const QStringList paths = numberedFiles(m_music->path(), fileCount);
    MusicFileScanner scanner(untaggedSource());
    QList<QPair<qint64, qint64>> calls;
    ConsoleCapture console;
    const QList<Song> songs = scanner.scanMusicFiles(
        m_music->path(), [&calls](qint64 processed, qint64 total) { calls.append({processed, total}); });
    const QStringList lines = console.finish();

    // Exactly one callback per file: processed runs 1..n and total stays n.
    QCOMPARE(calls.size(), fileCount);
    for (int i = 0; i < fileCount; ++i)
        QCOMPARE(calls.at(i), (QPair<qint64, qint64>(i + 1, fileCount)));
    QCOMPARE(lines.first(), QStringLiteral("开始扫描 %1 个音频文件...").arg(fileCount));
    QCOMPARE(lines.last(), QStringLiteral("扫描完成！共找到 %1 首歌曲").arg(fileCount));
    // Keeps only the count lines, leaving out the start, finish and any other output.
    QCOMPARE(lines.filter(QStringLiteral("已处理 ")), countLines);
    QCOMPARE(songs.size(), fileCount);
    for (int i = 0; i < fileCount; ++i)
        QCOMPARE(songs.at(i).filePath(), paths.at(i)); // walk order kept
}

void TestMusicFileScanner::failedFilesAreSkippedButCounted()
{
    for (const char *name : {"1 good.mp3", "2 bad.mp3", "3 good.mp3"})
        touch(m_music->path() + QLatin1Char('/') + QLatin1String(name));
    MusicFileScanner scanner(failingForBadFiles());
    QList<qint64> processed;
    ConsoleCapture console;
    const QList<Song> songs =
        scanner.scanMusicFiles(m_music->path(), [&processed](qint64 done, qint64 total) {
            QCOMPARE(total, 3);
            processed.append(done);
        });
    const QStringList lines = console.finish();
    const QString bad = m_music->path() + QStringLiteral("/2 bad.mp3");
    // The failed file's line wraps the reader's message, which itself names the path again.
    QVERIFY(lines.contains(QStringLiteral("处理文件失败: ") + bad + QStringLiteral(", 错误: 元数据读取错误: 读取元数据失败: ")
                           + bad + QStringLiteral(", 错误: unreadable")));
    // The failed file still advances the count: 1, 2, 3, with no gap.
    QCOMPARE(processed, (QList<qint64>{1, 2, 3}));
    QCOMPARE(songs.size(), 2);
    // With no tags, the title is the file name without its suffix. Index 1 is "3 good" because the
    // bad file was left out.
    QCOMPARE(songs.at(1).title(), QStringLiteral("3 good"));
    QCOMPARE(lines.last(), QStringLiteral("扫描完成！共找到 2 首歌曲"));
}

void TestMusicFileScanner::fileDeletedBeforeItsTurn()
{
    const QStringList paths = numberedFiles(m_music->path(), 3);
    MusicFileScanner scanner(untaggedSource());
    ConsoleCapture console;
    // The callback runs after the first file. It deletes the second file, which is still in the
    // list made before the loop began, so the loop must handle a file that is gone by its turn.
    const QList<Song> songs = scanner.scanMusicFiles(m_music->path(), [&paths](qint64 processed, qint64) {
        if (processed == 1)
            QFile::remove(paths.at(1));
    });
    QVERIFY(console.finish().contains(QStringLiteral("处理文件失败: ") + paths.at(1)
                                     + QStringLiteral(", 错误: 路径错误: 文件不存在: ") + paths.at(1)));
    // Only the deleted file is lost. The third file is still read.
    QCOMPARE(songs.size(), 2);
}

void TestMusicFileScanner::fileNoLongerRegularIsSkipped_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("replacement");
    for (const char *format : {"mp3", "flac", "ogg", "aac"})
        QTest::addRow("FIFO for %s", format) << QString::fromLatin1(format) << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("m4a") << QStringLiteral("folder");
    QTest::newRow("socket") << QStringLiteral("wav") << QStringLiteral("socket");
    QTest::newRow("link to a FIFO") << QStringLiteral("wma") << QStringLiteral("link to fifo");
}

// The listing saw a regular file; by its turn something else is at the path. The file used to be
// opened by name all the same, and a FIFO then held the scan in its read for good.
void TestMusicFileScanner::fileNoLongerRegularIsSkipped()
{
    QFETCH(QString, format);
    QFETCH(QString, replacement);
    const QString root = m_music->path();
    QString error;
    AudioFixtures::Tags tags;
    // Names "1 first" and "3 last" sort around "2 swapped", so the swap happens after the first
    // file and before the swapped file's turn.
    for (const char *title : {"first", "last"}) {
        tags.title = QString::fromLatin1(title);
        const QString name = tags.title == QLatin1String("first") ? QStringLiteral("/1 first.mp3") : QStringLiteral("/3 last.flac");
        QVERIFY2(AudioFixtures::makeAudio(root + name, tags, 0.2, &error), qPrintable(error));
    }
    const QString swapped = root + QStringLiteral("/2 swapped.") + format;
    // Starts as a regular empty file, so the listing keeps it and counts it in total.
    touch(swapped);

    // A reader that opens the FIFO is let go after the grace time: the test then fails, not hangs.
    std::unique_ptr<FifoFixture> fifo;
    int socket = -1;
    // Runs from the progress callback once the first file is done, after the listing has already
    // been made.
    const auto replace = [&] {
        QVERIFY(QFile::remove(swapped));
        if (replacement == QLatin1String("fifo")) {
            fifo = std::make_unique<FifoFixture>(swapped, std::chrono::seconds(2));
        } else if (replacement == QLatin1String("link to fifo")) {
            // The FIFO sits under a hidden name, and only the link occupies the listed path, so
            // the scanner must notice what the link points at.
            fifo = std::make_unique<FifoFixture>(root + QStringLiteral("/.fifo"), std::chrono::seconds(2));
            QVERIFY(QFile::link(fifo->path(), swapped));
        } else if (replacement == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(swapped));
        } else {
            // Binding creates the socket entry in place of the removed file.
            socket = bindSocket(swapped);
            QVERIFY(socket >= 0);
        }
        // Non-FIFO rows leave fifo null, so this check holds trivially for them.
        QVERIFY(!fifo || fifo->isValid());
    };
    // Real readers, because the point is whether any of them ends up blocked in a read of the
    // FIFO.
    MusicFileScanner scanner(MetadataSources::systemFactory());
    ConsoleCapture console;
    const QList<Song> songs = scanner.scanMusicFiles(root, [&](qint64 processed, qint64 total) {
        QCOMPARE(total, 3);
        if (processed == 1)
            replace();
    });
    const QStringList lines = console.finish();
    // Closed only after the scan has finished, so the socket entry existed for the whole of the
    // swapped file's turn.
    if (socket >= 0)
        ::close(socket);

    // No reader had to be let go, which means nothing opened the FIFO for reading.
    QVERIFY(!fifo || !fifo->releasedAReader());
    QVERIFY2(lines.contains(QStringLiteral("处理文件失败: ") + swapped + QStringLiteral(", 错误: 路径错误: 不是普通文件: ")
                            + swapped),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // The files on both sides of the swapped one are still read with their real tags.
    QCOMPARE(songs.size(), 2);
    QCOMPARE(songs.at(0).title(), QStringLiteral("first"));
    QCOMPARE(songs.at(1).title(), QStringLiteral("last"));
    QCOMPARE(lines.last(), QStringLiteral("扫描完成！共找到 2 首歌曲"));
}

void TestMusicFileScanner::readersReadTheOpenedFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("madeAs"); // the format the file is made in, when not its extension's
    QTest::addColumn<bool>("tagsRead");  // the discoverer passes no MP4 title on: only its duration tells
    QTest::newRow("mp3") << QStringLiteral("song.mp3") << QString() << true;
    QTest::newRow("m4a") << QStringLiteral("song.m4a") << QString() << true;
    QTest::newRow("flac") << QStringLiteral("song.flac") << QString() << true;
    QTest::newRow("ogg") << QStringLiteral("song.ogg") << QString() << true;
    QTest::newRow("tagged ADTS stream") << QStringLiteral("song.aac") << QString() << true;
    // An MP4 stream under the .aac name. Tags are not checked for this row, and only the duration
    // shows which file was read.
    QTest::newRow("MP4 named .aac, for the discoverer") << QStringLiteral("song.aac") << QStringLiteral("m4a") << false;
}

// Once opened, the file is what every reader reads, TagLib, the file's own block readers and the
// discoverer alike: another song that takes the path meanwhile is not mixed in.
void TestMusicFileScanner::readersReadTheOpenedFile()
{
    QFETCH(QString, name);
    QFETCH(QString, madeAs);
    QFETCH(bool, tagsRead);
    const QString path = m_music->path() + QLatin1Char('/') + name;
    // When madeAs is set, the audio is made under the target name plus that extra suffix, then
    // renamed onto the target.
    const auto make = [&](const QString &target, const QString &title, double seconds) {
        const QString made = madeAs.isEmpty() ? target : target + QLatin1Char('.') + madeAs;
        AudioFixtures::Tags tags;
        tags.title = title;
        tags.artist = title + QStringLiteral(" Artist");
        QString error;
        QVERIFY2(AudioFixtures::makeAudio(made, tags, seconds, &error), qPrintable(error));
        QVERIFY(made == target || renameOver(made, target));
    };
    make(path, QStringLiteral("Opened"), 0.3);
    // Same suffix, so the same format, but 1.5 s instead of 0.3 s, so the duration tells the two
    // apart.
    const QString other = m_music->path() + QStringLiteral("/other.") + QFileInfo(name).suffix();
    make(other, QStringLiteral("Replacement"), 1.5);

    MusicFileScanner scanner(MetadataSources::systemFactory());
    // Opens before the swap. After the rename, the path names the other file, but the opened
    // descriptor still refers to the first file's data.
    const OpenedAudioFile file = scanner.openAudioFile(path);
    QVERIFY(renameOver(other, path));
    const std::optional<Song> song = scanner.extractMetadata(file);
    QVERIFY(song);
    if (tagsRead) {
        QCOMPARE(song->title(), QStringLiteral("Opened"));
        QCOMPARE(song->artist(), QStringLiteral("Opened Artist"));
    }
    // 0.3 s falls in (0.2, 0.6) and 1.5 s does not, so reading the replacement fails here even for
    // the row without tags.
    QVERIFY2(song->duration() > 0.2 && song->duration() < 0.6, qPrintable(QString::number(song->duration())));
    // The song keeps the path it was opened under, even though that path now names another file.
    QCOMPARE(song->filePath(), path);
}

void TestMusicFileScanner::stopEndsAtTheNextFile()
{
    numberedFiles(m_music->path(), 5);
    MusicFileScanner scanner(untaggedSource());
    qint64 lastProgress = 0;
    const QList<Song> songs = scanner.scanMusicFiles(m_music->path(), [&](qint64 processed, qint64) {
        lastProgress = processed;
        // Stops from inside the callback after the second file. No third file is read and no third
        // progress call comes.
        if (processed == 2)
            scanner.requestStop();
    });
    QCOMPARE(lastProgress, 2);
    QCOMPARE(songs.size(), 2);
}

void TestMusicFileScanner::unreadableFolderThrows()
{
    const QString folder = m_music->path() + QStringLiteral("/locked");
    QDir().mkpath(folder);
    // Permissions do not bind root, so as root the scan runs as an ordinary user.
    const int result = UnprivilegedScope::runInChild(m_music->path(), [&] {
        // Removes every permission, so the folder cannot be listed.
        QFile::setPermissions(folder, QFileDevice::Permissions());
        MusicFileScanner scanner(untaggedSource());
        // 0 means the expected message, 1 means no throw at all, 2 means a different message. The
        // child's exit status carries this back to the parent.
        int outcome = 1; // no error thrown
        try {
            scanner.scanMusicFiles(folder);
        } catch (const MusicScanError &error) {
            outcome = error.errorDescription() == QStringLiteral("权限错误: 没有读取权限: ") + folder ? 0 : 2;
        }
        // Gives back the owner's permissions so the temporary folder can be deleted afterwards.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return outcome;
    });
    QCOMPARE(result, 0);
}

// Such a name used to be listed under a path with U+FFFD in it, which names no file: the scan then
// reported "文件不存在" for a file that is there.
void TestMusicFileScanner::nameThatIsNotUtf8()
{
    // Paths are built as raw bytes and made with POSIX calls, so the names reach the file system
    // without passing through QString.
    const QByteArray folder = QFile::encodeName(m_music->path());
    for (const QByteArray &name : {QByteArray("good.mp3"), QByteArray("caf\xe9.mp3"), QByteArray("\xff\xfe.ogg")}) {
        const int fd = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    // A folder whose name is not UTF-8. Its file inside is not scanned, as the single song below
    // shows.
    QVERIFY(::mkdir((folder + "/dir\xe9").constData(), 0755) == 0);
    // close(-1) fails, so this also checks that the open succeeded.
    QVERIFY(::close(::open((folder + "/dir\xe9/inside.mp3").constData(), O_CREAT | O_WRONLY, 0644)) == 0);

    MusicFileScanner scanner(untaggedSource());
    ConsoleCapture console;
    const QList<Song> songs = scanner.scanMusicFiles(m_music->path());
    const QStringList lines = console.finish();
    QCOMPARE(songs.size(), 1);
    QCOMPARE(songs.first().filePath(), m_music->path() + QStringLiteral("/good.mp3"));
    const QStringList nameLines = lines.filter(QStringLiteral("文件名不是有效的 UTF-8 文本"));
    // Three lines: the two files and the folder, each rejected when its attributes are checked.
    QCOMPARE(nameLines.size(), 3);
    for (const QString &line : nameLines) {
        QVERIFY2(line.startsWith(QStringLiteral("检查文件属性失败: ") + m_music->path() + QLatin1Char('/')), qPrintable(line));
        QVERIFY(line.endsWith(QStringLiteral(", 错误: 文件名不是有效的 UTF-8 文本")));
    }
    QVERIFY(lines.filter(QStringLiteral("文件不存在")).isEmpty());
    // The start line counts one file, so the rejected names never joined the audio file list.
    QVERIFY(lines.contains(QStringLiteral("开始扫描 1 个音频文件...")));
}

// A reader that passes a load error on: the line carries its text as it came, with no prefix.
void TestMusicFileScanner::readerLoadErrorIsPrintedUnchanged()
{
    const QString path = m_music->path() + QStringLiteral("/broken.flac");
    touch(path);
    Fixtures::SourceReport report;
    // Only the duration fails, and the error text must reach the console unchanged.
    report.duration = MetadataLoad<double>::failure(QStringLiteral("cannot decode the stream"));
    MusicFileScanner scanner(Fixtures::reporting(report));
    ConsoleCapture console;
    QVERIFY(scanner.scanMusicFiles(m_music->path()).isEmpty());
    QVERIFY(console.finish().contains(QStringLiteral("处理文件失败: ") + path
                                     + QStringLiteral(", 错误: cannot decode the stream")));
}

// Runs the tests under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMusicFileScanner)
#include "tst_musicfilescanner.moc"
