// Every file the app reads, with a FIFO, a folder or a device in its place: each reader refuses it
// at once, never waiting for a writer, says so as it says for any document it cannot read, and
// the app goes on with what it has without the file (defaults, no cover, unknown details, the
// log's fixed text).
#include "AppSettingsManager.h"
#include "ConsoleCapture.h"
#include "CoverArtLoader.h"
#include "CoverImageLoader.h"
#include "FavoriteSongsManager.h"
#include "FifoFixture.h"
#include "LibraryCache.h"
#include "LibraryCacheJson.h"
#include "LibraryCacheLoader.h"
#include "Paths.h"
#include "PlaybackLogger.h"
#include "PlaylistManager.h"
#include "PlaylistStateManager.h"
#include "RegularFile.h"
#include "Song.h"
#include "SongFileDetails.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace {

enum class Reader {
    settings,
    favourites,
    playlists,
    savedQueue,
    librarySongs,
    libraryDescription,
    playbackLog,
    viewCover,
    nowPlayingCover,
    songFile,
    rawAdtsSongFile,
};

const QString musicFolder = QStringLiteral("/music/folder");

// The file each reader reads.
QString pathOf(Reader reader)
{
    switch (reader) {
    case Reader::settings: return Paths::documentFile(QStringLiteral("AppSettings.json"));
    case Reader::favourites: return Paths::documentFile(QStringLiteral("FavoriteSongs.json"));
    case Reader::playlists: return Paths::documentFile(QStringLiteral("Playlists.json"));
    case Reader::savedQueue: return Paths::documentFile(QStringLiteral("CurrentPlaylist.json"));
    case Reader::librarySongs: return Paths::documentFile(LibraryCache::libraryFileName);
    case Reader::libraryDescription: return Paths::documentFile(LibraryCache::infoFileName);
    case Reader::playbackLog: return PlaybackLogger().logFilePath();
    case Reader::viewCover:
    case Reader::nowPlayingCover: return Paths::coversFolder() + QStringLiteral("/Artist_Album.jpg");
    case Reader::songFile: return Paths::documentFile(QStringLiteral("Music/special.flac"));
    case Reader::rawAdtsSongFile: return Paths::documentFile(QStringLiteral("Music/special.aac"));
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class NonRegularFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup()
    {
        m_fifo.reset();
        QDir(m_env->dataHome()).removeRecursively();
    }

    void everyReaderRefusesWhatIsNoRegularFile_data();
    void everyReaderRefusesWhatIsNoRegularFile();

private:
    // Puts a FIFO, a folder or a link to /dev/null at the path.
    bool place(const QString &kind, const QString &path);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FifoFixture> m_fifo;
};

bool NonRegularFilesTest::place(const QString &kind, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (kind == QLatin1String("pipe")) {
        // Whoever opens it for reading waits for a writer; the fixture lets such a reader go after
        // a while, so a reader that opens it fails the test instead of hanging it.
        m_fifo = std::make_unique<FifoFixture>(path);
        return m_fifo->isValid();
    }
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    // /dev/null rather than /dev/zero: a reader that opens it anyway ends instead of filling memory.
    return QFile::link(QStringLiteral("/dev/null"), path);
}

void NonRegularFilesTest::everyReaderRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("kind");
    const std::pair<Reader, const char *> readers[] = {
        {Reader::settings, "settings"},
        {Reader::favourites, "favourites"},
        {Reader::playlists, "playlists"},
        {Reader::savedQueue, "saved queue"},
        {Reader::librarySongs, "library cache songs"},
        {Reader::libraryDescription, "library cache description"},
        {Reader::playbackLog, "playback log"},
        {Reader::viewCover, "cover in a view"},
        {Reader::nowPlayingCover, "now-playing cover"},
        {Reader::songFile, "song file details"},
        {Reader::rawAdtsSongFile, "raw ADTS song file details"},
    };
    for (const auto &[reader, name] : readers) {
        for (const char *kind : {"pipe", "folder", "device"})
            QTest::addRow("%s, %s", name, kind) << reader << QString::fromLatin1(kind);
    }
}

void NonRegularFilesTest::everyReaderRefusesWhatIsNoRegularFile()
{
    QFETCH(Reader, reader);
    QFETCH(QString, kind);
    const QString path = pathOf(reader);
    // The other half of the library cache, as a real document, so that the load reaches this one.
    if (reader == Reader::librarySongs)
        QVERIFY(writeFile(Paths::documentFile(LibraryCache::infoFileName),
                          LibraryCacheJson::encodeInfo(CacheInfo{musicFolder, {}, 0, CacheInfo::currentVersion})));
    if (reader == Reader::libraryDescription)
        QVERIFY(writeFile(Paths::documentFile(LibraryCache::libraryFileName), "[]"));
    QVERIFY(place(kind, path));
    const QString refused = RegularFile::describe(RegularFile::Status::notRegular, path);

    ConsoleCapture console;
    QStringList expectedLines;
    switch (reader) {
    case Reader::settings: {
        const AppSettingsManager settings;
        QCOMPARE(settings.settings(), AppSettings());
        expectedLines = {QStringLiteral("Failed to load settings: ") + refused};
        break;
    }
    case Reader::favourites: {
        const FavoriteSongsManager favourites;
        QVERIFY(favourites.favoriteSongs().isEmpty());
        expectedLines = {QStringLiteral("加载喜欢歌曲失败: ") + refused};
        break;
    }
    case Reader::playlists: {
        const PlaylistManager playlists;
        QVERIFY(playlists.playlists().isEmpty());
        expectedLines = {QStringLiteral("加载播放列表失败: ") + refused};
        break;
    }
    case Reader::savedQueue: {
        const PlaylistStateManager queue;
        QCOMPARE(queue.playlistState(), PlaylistState::empty());
        expectedLines = {QStringLiteral("Failed to load playlist state: ") + refused};
        break;
    }
    case Reader::librarySongs: {
        // An unreadable list is cleared; the full scan that follows writes a new one.
        QCOMPARE(LibraryCacheLoader().load(musicFolder), std::nullopt);
        const QStringList lines = console.lines();
        QVERIFY2(!lines.isEmpty(), "nothing printed");
        QCOMPARE(lines.first(), QStringLiteral("加载缓存失败: ") + refused);
        expectedLines = lines;
        break;
    }
    case Reader::libraryDescription:
        QCOMPARE(LibraryCacheLoader().load(musicFolder), std::nullopt);
        expectedLines = {QStringLiteral("加载缓存信息失败: ") + refused,
                         QStringLiteral("缓存信息不匹配当前文件夹，跳过缓存加载")};
        break;
    case Reader::playbackLog:
        // The viewer shows the fixed text; the log reader prints nothing, for this as for any log.
        QCOMPARE(PlaybackLogger().getLogContent(1000), QStringLiteral("Unable to read log file"));
        break;
    case Reader::viewCover: {
        bool delivered = false;
        QObject context;
        QVERIFY(CoverImageLoader::read(QFileInfo(path).fileName(), QSizeF(120, 120), true, &context,
                                       [&](const DecodedCover &) { delivered = true; }));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!delivered); // the placeholder stays
        expectedLines = {QStringLiteral("无法加载封面图片: ") + path};
        break;
    }
    case Reader::nowPlayingCover: {
        std::optional<std::optional<QString>> answer;
        QObject context;
        const Song song(QStringLiteral("T"), QStringLiteral("Artist"), QStringLiteral("Album"), 0, 0, {}, 1.0,
                        QStringLiteral("/m/t.flac"), QFileInfo(path).fileName());
        CoverArtLoader::load(song, &context, [&](std::optional<QString> file) { answer = file; });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt); // no artwork
        expectedLines = {QStringLiteral("无法加载封面图片: ") + path};
        break;
    }
    case Reader::songFile:
    case Reader::rawAdtsSongFile: {
        // The window shows "unknown" for the size and every technical row, and prints nothing.
        const SongFileDetails::Facts facts = SongFileDetails::read(path);
        QVERIFY(!facts.openedAsAudio);
        QCOMPARE(facts.size, std::nullopt);
        break;
    }
    }
    QVERIFY2(!m_fifo || !m_fifo->releasedAReader(), "the FIFO was opened and waited on");
    QCOMPARE(console.lines(), expectedLines);
}

QTEST_MAIN(NonRegularFilesTest)
#include "tst_nonregularfiles.moc"
