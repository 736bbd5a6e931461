#include "AudioFixtures.h"
#include "MusicFileScanner.h"
#include "TestEnvironment.h"
#include "UnprivilegedScope.h"
#include "tst_flacogg_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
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
    return [](const QString &path) -> std::unique_ptr<MetadataSource> {
        Fixtures::SourceReport report;
        report.duration = MetadataLoad<double>::success(1.0);
        if (path.contains(QLatin1String("bad")))
            report.items = MetadataLoad<QList<MetadataItem>>::failure(QStringLiteral("unreadable"));
        return std::make_unique<Fixtures::FakeMetadataSource>(report);
    };
}

void touch(const QString &path)
{
    QVERIFY(AudioFixtures::writeFile(path, QByteArray()));
}

QStringList numberedFiles(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << folder + QStringLiteral("/song%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        touch(paths.last());
    }
    return paths;
}

} // namespace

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
    void stopEndsAtTheNextFile();
    void nameThatIsNotUtf8();
    void readerLoadErrorIsPrintedUnchanged();
    void unreadableFolderThrows();

private:
    std::unique_ptr<TestEnvironment> m_environment;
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
    QVERIFY(QFile::link(root + QStringLiteral("/a.mp3"), root + QStringLiteral("/second name of a.mp3")));
    QVERIFY(QFile::link(root + QStringLiteral("/nowhere.mp3"), root + QStringLiteral("/dangling.mp3")));

    const MusicFileScanner scanner(untaggedSource());
    QStringList files = scanner.getAudioFiles(root);
    files.sort();
    QStringList expected;
    for (const char *name : {"B.MP3", "a.mp3", "c.Flac", "sub/deeper/g.ogg", "sub/f.m4a", "sub/h.aac",
                             "sub/i.wav", "sub/j.aiff", "sub/k.wma"})
        expected << root + QLatin1Char('/') + QLatin1String(name);
    QCOMPARE(files, expected);
}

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
    touch(m_music->path() + QStringLiteral("/notes.txt"));
    MusicFileScanner scanner(untaggedSource());
    int calls = 0;
    ConsoleCapture console;
    const QList<Song> songs = scanner.scanMusicFiles(m_music->path(), [&calls](qint64, qint64) { ++calls; });
    QCOMPARE(console.finish(), (QStringList{QStringLiteral("开始扫描 0 个音频文件..."),
                                           QStringLiteral("扫描完成！共找到 0 首歌曲")}));
    QVERIFY(songs.isEmpty());
    QCOMPARE(calls, 0);
}

void TestMusicFileScanner::progressAndCountLines_data()
{
    QTest::addColumn<int>("fileCount");
    QTest::addColumn<QStringList>("countLines");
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

    QCOMPARE(calls.size(), fileCount);
    for (int i = 0; i < fileCount; ++i)
        QCOMPARE(calls.at(i), (QPair<qint64, qint64>(i + 1, fileCount)));
    QCOMPARE(lines.first(), QStringLiteral("开始扫描 %1 个音频文件...").arg(fileCount));
    QCOMPARE(lines.last(), QStringLiteral("扫描完成！共找到 %1 首歌曲").arg(fileCount));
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
    QVERIFY(lines.contains(QStringLiteral("处理文件失败: ") + bad + QStringLiteral(", 错误: 元数据读取错误: 读取元数据失败: ")
                           + bad + QStringLiteral(", 错误: unreadable")));
    QCOMPARE(processed, (QList<qint64>{1, 2, 3}));
    QCOMPARE(songs.size(), 2);
    QCOMPARE(songs.at(1).title(), QStringLiteral("3 good"));
    QCOMPARE(lines.last(), QStringLiteral("扫描完成！共找到 2 首歌曲"));
}

void TestMusicFileScanner::fileDeletedBeforeItsTurn()
{
    const QStringList paths = numberedFiles(m_music->path(), 3);
    MusicFileScanner scanner(untaggedSource());
    ConsoleCapture console;
    const QList<Song> songs = scanner.scanMusicFiles(m_music->path(), [&paths](qint64 processed, qint64) {
        if (processed == 1)
            QFile::remove(paths.at(1));
    });
    QVERIFY(console.finish().contains(QStringLiteral("处理文件失败: ") + paths.at(1)
                                     + QStringLiteral(", 错误: 路径错误: 文件不存在: ") + paths.at(1)));
    QCOMPARE(songs.size(), 2);
}

void TestMusicFileScanner::stopEndsAtTheNextFile()
{
    numberedFiles(m_music->path(), 5);
    MusicFileScanner scanner(untaggedSource());
    qint64 lastProgress = 0;
    const QList<Song> songs = scanner.scanMusicFiles(m_music->path(), [&](qint64 processed, qint64) {
        lastProgress = processed;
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
        QFile::setPermissions(folder, QFileDevice::Permissions());
        MusicFileScanner scanner(untaggedSource());
        int outcome = 1; // no error thrown
        try {
            scanner.scanMusicFiles(folder);
        } catch (const MusicScanError &error) {
            outcome = error.errorDescription() == QStringLiteral("权限错误: 没有读取权限: ") + folder ? 0 : 2;
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return outcome;
    });
    QCOMPARE(result, 0);
}

// Such a name used to be listed under a path with U+FFFD in it, which names no file: the scan then
// reported "文件不存在" for a file that is there.
void TestMusicFileScanner::nameThatIsNotUtf8()
{
    const QByteArray folder = QFile::encodeName(m_music->path());
    for (const QByteArray &name : {QByteArray("good.mp3"), QByteArray("caf\xe9.mp3"), QByteArray("\xff\xfe.ogg")}) {
        const int fd = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QVERIFY(::mkdir((folder + "/dir\xe9").constData(), 0755) == 0);
    QVERIFY(::close(::open((folder + "/dir\xe9/inside.mp3").constData(), O_CREAT | O_WRONLY, 0644)) == 0);

    MusicFileScanner scanner(untaggedSource());
    ConsoleCapture console;
    const QList<Song> songs = scanner.scanMusicFiles(m_music->path());
    const QStringList lines = console.finish();
    QCOMPARE(songs.size(), 1);
    QCOMPARE(songs.first().filePath(), m_music->path() + QStringLiteral("/good.mp3"));
    const QStringList nameLines = lines.filter(QStringLiteral("文件名不是有效的 UTF-8 文本"));
    QCOMPARE(nameLines.size(), 3);
    for (const QString &line : nameLines) {
        QVERIFY2(line.startsWith(QStringLiteral("检查文件属性失败: ") + m_music->path() + QLatin1Char('/')), qPrintable(line));
        QVERIFY(line.endsWith(QStringLiteral(", 错误: 文件名不是有效的 UTF-8 文本")));
    }
    QVERIFY(lines.filter(QStringLiteral("文件不存在")).isEmpty());
    QVERIFY(lines.contains(QStringLiteral("开始扫描 1 个音频文件...")));
}

// A reader that passes a load error on: the line carries its text as it came, with no prefix.
void TestMusicFileScanner::readerLoadErrorIsPrintedUnchanged()
{
    const QString path = m_music->path() + QStringLiteral("/broken.flac");
    touch(path);
    Fixtures::SourceReport report;
    report.duration = MetadataLoad<double>::failure(QStringLiteral("cannot decode the stream"));
    MusicFileScanner scanner(Fixtures::reporting(report));
    ConsoleCapture console;
    QVERIFY(scanner.scanMusicFiles(m_music->path()).isEmpty());
    QVERIFY(console.finish().contains(QStringLiteral("处理文件失败: ") + path
                                     + QStringLiteral(", 错误: cannot decode the stream")));
}

QTEST_GUILESS_MAIN(TestMusicFileScanner)
#include "tst_musicfilescanner.moc"
