/*
 * Tests the playlist store. Each test writes Playlists.json into a freshly recreated documents
 * folder, builds a PlaylistManager through load(), and then checks four things: the playlists in
 * memory, the console lines, the playlistsChanged signal and the document as rewritten. Any
 * undecodable entry makes the whole document load as no playlists, and the file is copied byte for
 * byte to a .bad sibling. Adding a song rewrites the document at once and carries each stored date
 * back as its original number. A save that fails under FileSizeLimit keeps the change in memory
 * and leaves the old file untouched.
 */
#include "CoreTestSupport.h"
#include "JsonSupport.h"
#include "PlaylistManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// The song handed to addSong: its title appears in the console lines and its filePath is what gets
// appended and compared for duplicates.
struct SongRecord
{
    QString title;
    QString filePath;
};

// Both ids are in upper case, the form the store writes; idTwo is also stored in lower case to
// show that its case is not kept.
const QString idOne = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const QString idTwo = QStringLiteral("0B5D3F0A-8C1E-4E0B-9E0D-2B1C6E7A9F10");

// One playlist as the document stores it: dates are plain numbers, and createdDate carries a
// fraction so that round-trips can be checked.
QJsonObject playlistObject(const QString &id, const QString &name, const QStringList &paths)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("songPaths"), QJsonArray::fromStringList(paths)},
                       {QStringLiteral("createdDate"), 700000000.5},
                       {QStringLiteral("modifiedDate"), 710000000.0}};
}
} // namespace

// No test depends on another, because init() recreates the folder and each test loads its own
// manager.
class PlaylistsStoreTest : public QObject
{
    Q_OBJECT

private:
    // Made once for the whole test case; documentsFolder() and the other paths live under it.
    std::unique_ptr<TestEnvironment> m_env;

    // The exact file the manager reads and rewrites; tests compare its raw bytes and read its
    // JSON.
    QString documentPath() const { return m_env->documentsFolder() + QStringLiteral("/Playlists.json"); }

    // The document is written as a compact JSON array; a failed write stops the calling test
    // through QVERIFY.
    void writeDocument(const QJsonArray &playlists) { QVERIFY(writeFile(documentPath(), JsonSupport::compact(playlists))); }

    // When lines is given, it receives the console lines printed while the manager is built, as
    // the load tests compare them.
    static std::unique_ptr<PlaylistManager> load(QStringList *lines = nullptr) { return makeStore<PlaylistManager>(lines); }

    // Two playlists, "Road" holding one song, "Calm" empty.
    std::unique_ptr<PlaylistManager> loadTwo()
    {
        // The lower-case idTwo checks that ids are read case-insensitively yet written back in
        // upper case.
        writeDocument({playlistObject(idOne, QStringLiteral("Road"), {QStringLiteral("/m/a.mp3")}),
                       playlistObject(idTwo.toLower(), QStringLiteral("Calm"), {})});
        return load();
    }

private slots:
    // One environment for all tests; only the documents folder is reset between them.
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    // Runs before every test, so no document or .bad copy from an earlier test remains.
    void init() { recreateFolder(m_env->documentsFolder()); }

    void missingDocumentGivesNoPlaylists()
    {
        QStringList lines;
        auto manager = load(&lines);
        // A missing document yields exactly one line and, as the last check shows, no file is
        // created on load.
        QCOMPARE(lines, QStringList{QStringLiteral("播放列表文件不存在，创建空列表")});
        QVERIFY(manager->playlists().isEmpty());
        QVERIFY(!manager->getPlaylistByName(QStringLiteral("Road")));
        QVERIFY(!QFile::exists(documentPath()));
    }

    void documentLoadsInOrder()
    {
        writeDocument({playlistObject(idOne, QStringLiteral("Road"), {QStringLiteral("/m/a.mp3")}),
                       playlistObject(idTwo.toLower(), QStringLiteral("Calm"), {})});
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines, QStringList{QStringLiteral("成功加载 2 个播放列表")});
        QCOMPARE(manager->playlists().size(), 2);
        const Playlist &road = manager->playlists().at(0);
        QCOMPARE(JsonSupport::uuidText(road.id), idOne);
        QCOMPARE(road.songPaths, QStringList{QStringLiteral("/m/a.mp3")});
        QCOMPARE(road.createdDate.seconds, 700000000.5);
        // The lower-case text parsed to the same UUID, so uuidText gives it back in upper case.
        QCOMPARE(JsonSupport::uuidText(manager->playlists().at(1).id), idTwo); // read in lower case, kept as a UUID
    }

    // Each row is invalid in a way that rejects the whole array, including rows where the first
    // entry is valid: a missing or text date, an unparsable id, or an object at the top level.
    void undecodableDocumentGivesNoPlaylists_data()
    {
        QTest::addColumn<QByteArray>("document");
        QJsonObject noModified = playlistObject(idTwo, QStringLiteral("Calm"), {});
        noModified.remove(QStringLiteral("modifiedDate"));
        QJsonObject dateAsText = playlistObject(idTwo, QStringLiteral("Calm"), {});
        dateAsText.insert(QStringLiteral("createdDate"), QStringLiteral("2024-01-01"));
        const QJsonObject badId = playlistObject(QStringLiteral("not-a-uuid"), QStringLiteral("Calm"), {});
        const QJsonObject good = playlistObject(idOne, QStringLiteral("Road"), {});
        QTest::newRow("one lacks modifiedDate") << JsonSupport::compact(QJsonArray{good, noModified});
        QTest::newRow("date as text") << JsonSupport::compact(QJsonArray{good, dateAsText});
        QTest::newRow("invalid id") << JsonSupport::compact(QJsonArray{badId});
        QTest::newRow("object instead of array") << JsonSupport::compact(good);
    }
    void undecodableDocumentGivesNoPlaylists()
    {
        QFETCH(QByteArray, document);
        QVERIFY(writeFile(documentPath(), document));
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("加载播放列表失败: ")), qPrintable(lines.first()));
        QVERIFY(manager->playlists().isEmpty());
        // The bad document is neither deleted nor overwritten on load.
        QCOMPARE(fileBytes(documentPath()), document);
        // A byte-for-byte copy sits beside it with the .bad suffix.
        QCOMPARE(fileBytes(documentPath() + QStringLiteral(".bad")), document);
    }

    void addSongAppendsAndRewritesTheDocument()
    {
        auto manager = loadTwo();
        const Playlist road = manager->playlists().at(0);
        QSignalSpy changed(manager.get(), &PlaylistManager::playlistsChanged);
        // Taken one millisecond before the change, which gives the comparison with the new
        // modifiedDate a margin.
        const DocumentDate before = DocumentDate::fromDateTime(QDateTime::currentDateTimeUtc().addMSecs(-1));
        // The save line comes before the added-song line and counts both playlists, so addSong
        // saves the whole list before reporting.
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->addSong(SongRecord{QStringLiteral("B"), QStringLiteral("/m/b.mp3")}, road); }),
                 (QStringList{QStringLiteral("成功保存 2 个播放列表"), QStringLiteral("添加歌曲到播放列表 'Road': B")}));
        // At least one emission is required, not an exact count.
        QVERIFY(changed.count() >= 1);
        const Playlist &updated = manager->playlists().at(0);
        QCOMPARE(updated.songPaths, (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}));
        // Only modifiedDate moves; the created date is copied from the playlist as loaded.
        QVERIFY(updated.modifiedDate >= before);
        QCOMPARE(updated.createdDate, road.createdDate);

        const QJsonArray written = QJsonDocument::fromJson(fileBytes(documentPath())).array();
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0).toObject().value(QStringLiteral("id")).toString(), idOne);
        // Stored in lower case, written in upper case.
        QCOMPARE(written.at(1).toObject().value(QStringLiteral("id")).toString(), idTwo); // upper case when written
        QCOMPARE(written.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Calm"));
        // A fresh manager reads the appended path back from disk.
        QCOMPARE(load()->playlists().at(0).songPaths, updated.songPaths);
    }

    // Dates are kept as the document's own numbers: a finer fraction than a millisecond, or a value
    // beyond what a QDateTime holds, is written back as it was read.
    void datesSurviveLoadAndSave_data()
    {
        QTest::addColumn<double>("created");
        QTest::addColumn<double>("modified");
        QTest::newRow("sub-millisecond") << 700000000.123456789 << 1.0000001;
        QTest::newRow("beyond milliseconds") << 1e20 << -1e300;
        QTest::newRow("negative fraction") << -978307200.0004 << 5e-7;
    }
    void datesSurviveLoadAndSave()
    {
        QFETCH(double, created);
        QFETCH(double, modified);
        QJsonObject kept = playlistObject(idTwo, QStringLiteral("Calm"), {});
        kept.insert(QStringLiteral("createdDate"), created);
        kept.insert(QStringLiteral("modifiedDate"), modified);
        // changed is a copy of kept with idOne; it is placed first, so addSong alters only it
        // while kept is written back as read.
        QJsonObject changed = kept;
        changed.insert(QStringLiteral("id"), idOne);
        writeDocument({changed, kept});
        auto manager = load();
        manager->addSong(SongRecord{QStringLiteral("B"), QStringLiteral("/m/b.mp3")}, manager->playlists().at(0));

        const QJsonArray written = QJsonDocument::fromJson(fileBytes(documentPath())).array();
        QCOMPARE(written.size(), 2);
        // createdDate survives even on the playlist that changed.
        QCOMPARE(written.at(0).toObject().value(QStringLiteral("createdDate")).toDouble(), created);
        QCOMPARE(written.at(1).toObject().value(QStringLiteral("createdDate")).toDouble(), created);
        // The untouched playlist keeps both numbers exactly, including values like 1e20 and
        // -1e300.
        QCOMPARE(written.at(1).toObject().value(QStringLiteral("modifiedDate")).toDouble(), modified);
        // The new modification time keeps its sub-millisecond part too.
        const double now = written.at(0).toObject().value(QStringLiteral("modifiedDate")).toDouble();
        // Exact double comparison: the reloaded modification time equals the written number with
        // no rounding to milliseconds.
        QCOMPARE(load()->playlists().at(0).modifiedDate.seconds, now);
    }

    void addSongThatChangesNothing_data()
    {
        QTest::addColumn<bool>("knownId");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        // A stored playlist of the same name does not stand in for an unknown id.
        QTest::newRow("unknown playlist") << false << "/m/b.mp3" << "找不到播放列表: Road";
        QTest::newRow("song already there") << true << "/m/a.mp3" << "歌曲已在播放列表中: A";
    }
    void addSongThatChangesNothing()
    {
        QFETCH(bool, knownId);
        QFETCH(QString, path);
        QFETCH(QString, line);
        auto manager = loadTwo();
        // A copy taken by value, so changing its id does not touch the manager's list.
        Playlist target = manager->playlists().at(0);
        // A fresh id makes the target unknown even though its name is still Road.
        if (!knownId)
            target.id = QUuid::createUuid();
        const QList<Playlist> before = manager->playlists();
        QSignalSpy changed(manager.get(), &PlaylistManager::playlistsChanged);
        // A single line and no save line: when nothing changes, the document is not rewritten.
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->addSong(SongRecord{QStringLiteral("A"), path}, target); }), QStringList{line});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(manager->playlists().at(0).modifiedDate, before.at(0).modifiedDate);
        // Refusing a song is not a load failure, so no .bad copy appears.
        QVERIFY(!QFile::exists(documentPath() + QStringLiteral(".bad")));
    }

    void pathsAndNamesCompareByCanonicalForm()
    {
        // The name and path use the precomposed é (U+00E9).
        writeDocument({playlistObject(idOne, QStringLiteral("Caf\u00e9"), {QStringLiteral("/m/caf\u00e9.mp3")})});
        auto manager = load();
        // The same path written as e followed by a combining acute accent; the two are canonically
        // equivalent, so the song counts as already present.
        const QString decomposedPath = QStringLiteral("/m/cafe\u0301.mp3");
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->addSong(SongRecord{QStringLiteral("C"), decomposedPath}, manager->playlists().at(0)); }),
                 QStringList{QStringLiteral("歌曲已在播放列表中: C")});
        // The name lookup also matches across the two forms.
        QVERIFY(manager->getPlaylistByName(QStringLiteral("Cafe\u0301")));
    }

    void sharedIdChangesOnlyTheFirst()
    {
        // Both playlists share idOne, so matching by id finds the first.
        writeDocument({playlistObject(idOne, QStringLiteral("First"), {}), playlistObject(idOne, QStringLiteral("Second"), {})});
        auto manager = load();
        // The second playlist is passed in, but its id leads to the first, which is the one that
        // gets the song.
        ConsoleCapture::linesOf([&] { manager->addSong(SongRecord{QStringLiteral("A"), QStringLiteral("/m/a.mp3")}, manager->playlists().at(1)); });
        QCOMPARE(manager->playlists().at(0).songPaths, QStringList{QStringLiteral("/m/a.mp3")});
        QVERIFY(manager->playlists().at(1).songPaths.isEmpty());
    }

    void playlistByNameGivesTheFirstMatch()
    {
        writeDocument({playlistObject(idOne, QStringLiteral("Mix"), {}), playlistObject(idTwo, QStringLiteral("Mix"), {})});
        auto manager = load();
        // With two playlists both named Mix, the first in document order is returned.
        const auto found = manager->getPlaylistByName(QStringLiteral("Mix"));
        QVERIFY(found);
        QCOMPARE(JsonSupport::uuidText(found->id), idOne);
        // Name matching is case-sensitive.
        QVERIFY(!manager->getPlaylistByName(QStringLiteral("mix")));
    }

    void playlistsAreEqualByIdAlone()
    {
        Playlist a;
        a.id = QUuid::createUuid();
        a.name = QStringLiteral("A");
        Playlist b = a;
        b.name = QStringLiteral("B");
        b.songPaths = {QStringLiteral("/x.mp3")};
        // Equality and hash use only the id; name and songPaths are ignored.
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.id = QUuid::createUuid();
        QVERIFY(!(a == b));
    }

    void failedSaveKeepsTheChangeInMemory()
    {
        auto manager = loadTwo();
        const QByteArray previous = fileBytes(documentPath());
        QStringList lines;
        {
            // The limit holds only inside this block and is lifted when limit goes out of scope.
            FileSizeLimit limit(200); // below the document, above the console lines
            lines = ConsoleCapture::linesOf([&] { manager->addSong(SongRecord{QStringLiteral("B"), QStringLiteral("/m/b.mp3")}, manager->playlists().at(1)); });
        }
        // The save failure is reported first, and the added-song line still follows it.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("保存播放列表失败: ")), qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1), QStringLiteral("添加歌曲到播放列表 'Calm': B"));
        // The song stays in memory although the save failed.
        QCOMPARE(manager->playlists().at(1).songPaths, QStringList{QStringLiteral("/m/b.mp3")});
        // The failed save left the previous document exactly as it was.
        QCOMPARE(fileBytes(documentPath()), previous);
    }
};

QTEST_GUILESS_MAIN(PlaylistsStoreTest)
#include "tst_playlistsstore.moc"
