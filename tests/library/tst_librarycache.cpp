// The library cache documents on disk: their exact format, strict reading, the validation rule,
// how a rescan's result is told from the published list, clearing, and saves that fail without
// harming the previous pair.

#include "../core/CoreTestSupport.h"
#include "FifoFixture.h"
#include "LibraryCache.h"
#include "LibraryCacheLoader.h"
#include "TestEnvironment.h"
#include "UnprivilegedScope.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Only the title, path and duration vary between songs built here. The artist, album, track, year,
// genre and cover name are always the same.
Song song(const QString &title, const QString &path, double duration = 200.5)
{
    return Song(title, QStringLiteral("Ann"), QStringLiteral("Hits"), 3, 1999, QStringLiteral("Pop"), duration, path,
                QStringLiteral("Ann_Hits.jpg"));
}

// A failed write is recorded as a test failure through QVERIFY. The QVERIFY returns only from this
// helper, not from the calling test.
void putFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(writeFile(path, bytes));
}

QByteArray readFile(const QString &path)
{
    return fileBytes(path);
}

// The song as a new scan reads it: its record, with the change where one is given, and a new id.
Song rescanned(const Song &song, const std::function<void(CacheableSong &)> &change = {})
{
    // The song passes through its cache record and back. The comment above says this gives it a
    // new id, while every field keeps its value unless `change` edits the record first.
    CacheableSong record = CacheableSong::fromSong(song);
    if (change)
        change(record);
    return record.toSong();
}

// For example, songList(2, "old") gives the titles "old0" and "old1" at "/m/old0.mp3" and
// "/m/old1.mp3". Every song has the same default duration of 200.5.
QList<Song> songList(int count, const QString &tag)
{
    QList<Song> songs;
    for (int i = 0; i < count; ++i)
        songs.append(song(tag + QString::number(i), QStringLiteral("/m/%1%2.mp3").arg(tag).arg(i)));
    return songs;
}

// The listing includes hidden names, folders, pipes and links, so leftovers of any kind show up.
// Callers compare the result with lists given in name order.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}


} // namespace

// Each test starts with the documents folder emptied and a new temporary music folder. The cache
// finds its two documents through the test environment's documents folder.
class LibraryCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void savedDocumentsHaveTheDocumentedForm();
    void roundTripKeepsFieldsAndDrawsNewIds();
    void emptyListRoundTrips();
    void readableSongListForms_data();
    void readableSongListForms();
    void unreadableSongList_data();
    void unreadableSongList();
    void description_data();
    void description();
    void validation_data();
    void validation();
    void rescanDifference_data();
    void rescanDifference();
    void pathsCompareAsCanonicallyEquivalentText();
    void clearRemovesBothDocuments();
    void clearStopsAtTheFirstFailedRemoval();
    void whatCannotBeReadIsKeptAside_data();
    void whatCannotBeReadIsKeptAside();
    void failedSaveLeavesThePreviousPairWhole_data();
    void failedSaveLeavesThePreviousPairWhole();
    void wholeNumbersRoundTripAcrossTheirRange();
    void hugeDurationsRoundTrip_data();
    void hugeDurationsRoundTrip();
    void coverNamesThatLeadElsewhereStandForNone_data();
    void coverNamesThatLeadElsewhereStandForNone();
    void fullDiskKeepsThePreviousPair();
    void interruptedCommitIsCleanedUp_data();
    void interruptedCommitIsCleanedUp();
    void killedSavesLeaveAWholePair();

private:
    // Created once for the whole run. Its documents folder is where every LibraryCache in these
    // tests keeps library.json and cache_info.json.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_music;
    // The documents folder's path, taken once, against which the cache's paths and the folder's
    // contents are checked.
    QString m_docs;
};

void LibraryCacheTest::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    m_docs = m_env->documentsFolder();
    QVERIFY(QDir().mkpath(m_docs));
}

void LibraryCacheTest::init()
{
    QDir docs(m_docs);
    // The folder is removed and made again, so every test sees it empty, whatever an earlier test
    // left in it.
    QVERIFY(docs.removeRecursively());
    QVERIFY(QDir().mkpath(m_docs));
    // Replacing the previous temporary folder removes it and the song files made in it.
    m_music = std::make_unique<QTemporaryDir>();
}

void LibraryCacheTest::savedDocumentsHaveTheDocumentedForm()
{
    const LibraryCache cache;
    QCOMPARE(cache.libraryPath(), m_docs + QStringLiteral("/library.json"));
    QCOMPARE(cache.infoPath(), m_docs + QStringLiteral("/cache_info.json"));

    // The title holds a quote, a backslash, a line break, a tab and the control character U+0001.
    // The artist and album are non-ASCII, the year is 0, and the genre is a null QString.
    const Song tricky(QStringLiteral("Say \"hi\"\\\n\t\x01"), QStringLiteral("王菲"), QStringLiteral("Émile"), 7, 0,
                      QString(), 215.0, QStringLiteral("/m/a.mp3"), QStringLiteral("default_album"));
    QString error;
    QVERIFY2(cache.save({tricky}, QStringLiteral("/m"), &error), qPrintable(error));

    // Compact, keys in their documented order, standard escaping, UTF-8 text.
    const QByteArray expected = QStringLiteral("[{\"title\":\"Say \\\"hi\\\"\\\\\\n\\t\\u0001\",\"artist\":\"王菲\","
                                               "\"album\":\"Émile\",\"trackNumber\":7,\"year\":0,\"genre\":\"\","
                                               "\"duration\":215,\"filePath\":\"/m/a.mp3\","
                                               "\"coverImagePath\":\"default_album\"}]")
                                    .toUtf8();
    QCOMPARE(readFile(cache.libraryPath()), expected);

    const QByteArray info = readFile(cache.infoPath());
    // Only the ends of the description are fixed. lastModified sits between them, and its value is
    // checked separately below.
    QVERIFY2(info.startsWith("{\"folderPath\":\"/m\",\"lastModified\":"), info.constData());
    QVERIFY2(info.endsWith(",\"songCount\":1,\"version\":\"1.0\"}"), info.constData());
    const QJsonObject object = QJsonDocument::fromJson(info).object();
    // lastModified must lie within a minute of the current time counted from the offset that this
    // variable's name gives.
    const double secondsSince2001 = QDateTime::currentSecsSinceEpoch() - 978307200.0;
    QVERIFY(std::abs(object.value(QStringLiteral("lastModified")).toDouble() - secondsSince2001) < 60);
    // Exactly two files remain, so the save leaves no staging file behind.
    QVERIFY(QDir(m_docs).entryList(QDir::Files | QDir::Hidden).size() == 2); // no temporary files left
}

void LibraryCacheTest::roundTripKeepsFieldsAndDrawsNewIds()
{
    const LibraryCache cache;
    // The first and third songs have the same title and path, and the durations are 0.1, 1e-7 and
    // the default 200.5.
    const QList<Song> songs{song(QStringLiteral("One"), QStringLiteral("/m/1.flac"), 0.1),
                            Song(QStringLiteral("Two"), QStringLiteral("B"), QStringLiteral("C"), -1, 2024,
                                 QStringLiteral("Rock"), 1e-7, QStringLiteral("/m/sub/2 two.ogg"),
                                 QStringLiteral("B_C.jpg")),
                            song(QStringLiteral("One"), QStringLiteral("/m/1.flac"))}; // duplicates stay as saved
    QString error;
    QVERIFY(cache.save(songs, QStringLiteral("/m"), &error));

    const auto read = cache.readSongs();
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.value.size(), songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const Song &a = songs.at(i);
        const Song &b = read.value.at(i);
        // No loaded song keeps the id of the song that was saved.
        QVERIFY(a.id() != b.id());
        QCOMPARE(b.title(), a.title());
        QCOMPARE(b.artist(), a.artist());
        QCOMPARE(b.album(), a.album());
        QCOMPARE(b.trackNumber(), a.trackNumber());
        QCOMPARE(b.year(), a.year());
        QCOMPARE(b.genre(), a.genre());
        QCOMPARE(b.duration(), a.duration()); // exact: the shortest form reads back the same
        QCOMPARE(b.filePath(), a.filePath());
        QCOMPARE(b.coverImagePath(), a.coverImagePath());
    }
    QVERIFY(cache.readSongs().value.first().id() != read.value.first().id()); // every load, new ids

    const auto info = cache.readInfo();
    QVERIFY2(info.ok(), qPrintable(info.error));
    QCOMPARE(info.value.folderPath, QStringLiteral("/m"));
    // songCount counts the duplicate as well, giving 3.
    QCOMPARE(info.value.songCount, 3);
    QCOMPARE(info.value.version, QStringLiteral("1.0"));
}

void LibraryCacheTest::emptyListRoundTrips()
{
    const LibraryCache cache;
    QString error;
    QVERIFY(cache.save({}, QStringLiteral("/m"), &error));
    // An empty list is written as the two bytes "[]".
    QCOMPARE(readFile(cache.libraryPath()), QByteArray("[]"));
    QCOMPARE(cache.readInfo().value.songCount, 0);
    const auto read = cache.readSongs();
    QVERIFY(read.ok());
    QVERIFY(read.value.isEmpty());
}

void LibraryCacheTest::unreadableSongList_data()
{
    QTest::addColumn<QByteArray>("document");
    // One complete record with all nine keys. Each row breaks it or its surroundings in one way.
    const QByteArray good = R"({"title":"t","artist":"a","album":"b","trackNumber":1,"year":2,"genre":"g",)"
                            R"("duration":3.5,"filePath":"/f","coverImagePath":"c"})";
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("[{\"title\":");
    // A single record on its own is rejected, because the document must be an array.
    QTest::newRow("an object, not an array") << good;
    QTest::newRow("an entry that is not an object") << "[" + good + ",3]";
    // The first entry is whole, but the second lacks its genre, and the read still fails as a
    // whole.
    QTest::newRow("missing genre") << "[" + good + "," + QByteArray(good).replace(R"("genre":"g",)", "") + "]";
    QTest::newRow("trackNumber as text") << "[" + QByteArray(good).replace(R"("trackNumber":1)", R"("trackNumber":"1")")
                                                + "]";
    // A whole-number field takes no fraction, and 2.5 is refused.
    QTest::newRow("fractional year") << "[" + QByteArray(good).replace(R"("year":2)", R"("year":2.5)") + "]";
    QTest::newRow("duration null") << "[" + QByteArray(good).replace(R"("duration":3.5)", R"("duration":null)") + "]";
    QTest::newRow("text after the list") << "[" + good + "] x";
    QTest::newRow("unknown escape") << "[" + QByteArray(good).replace(R"("t")", R"("\q")") + "]";
    QTest::newRow("raw line break in a text") << "[" + QByteArray(good).replace(R"("t")", "\"a\nb\"") + "]";
    // A leading zero is not valid JSON number syntax.
    QTest::newRow("number with a leading zero") << "[" + QByteArray(good).replace(R"("year":2)", R"("year":02)") + "]";
    // 1e999 is beyond the range of a double.
    QTest::newRow("number too large") << "[" + QByteArray(good).replace(R"("duration":3.5)", R"("duration":1e999)") + "]";
    QTest::newRow("unterminated") << "[" + good;
    QTest::newRow("trailing comma") << "[" + good + ",]";
    QTest::newRow("invalid UTF-8") << "[" + QByteArray(good).replace(R"("t")", "\"\xff\xfe\"") + "]";
    // A high surrogate with no low one after it cannot become text.
    QTest::newRow("a lone surrogate") << "[" + QByteArray(good).replace(R"("t")", R"("\ud800")") + "]";
    QTest::newRow("a second list after the first") << "[" + good + "] []";
    // The value of a key the reader does not use must still be valid JSON.
    QTest::newRow("an unknown key with a broken value")
        << "[" + QByteArray(good).replace(R"("genre":"g",)", R"("genre":"g","extra":[1,tru],)") + "]";
    // 5000 brackets are opened and never closed.
    QTest::newRow("nested too deeply") << "[" + QByteArray(good).replace("{", R"({"extra":)" + QByteArray(5000, '[')) + "]";
    // Well formed, but deep enough to exhaust the stack of a reader that walks it by recursion.
    QTest::newRow("an unknown key nested too deeply")
        << "[" + QByteArray(good).replace("{", R"({"extra":)" + QByteArray(200000, '[') + QByteArray(200000, ']') + ",") + "]";
}

void LibraryCacheTest::readableSongListForms_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("trackNumber");
    QTest::addColumn<double>("duration");

    // This row has spaces, tabs and a CR LF around the tokens, an unused nested key, and the keys
    // in reverse order. 2.5e2 reads as 250, 1E3 as 1000, and 3.0 as the whole number 3.
    QTest::newRow("spaces, unknown keys, other order")
        << QByteArray(" [ {\n\t\"coverImagePath\" : \"c\", \"extra\": {\"a\": [1, true, null, \"x\", {}]},"
                      " \"filePath\":\"/f\", \"duration\": 2.5e2, \"genre\":\"g\", \"year\": 1E3,"
                      " \"trackNumber\": 3.0, \"album\":\"b\", \"artist\":\"a\", \"title\":\"t\" } ]\r\n")
        << "t" << qint64(3) << 250.0;
    QTest::newRow("escapes") << QByteArray(R"([{"title":"\u00e9\ud83c\udfb5\/\"\\","artist":"a","album":"b",)"
                                           R"("trackNumber":-1,"year":2,"genre":"g","duration":0,"filePath":"/f",)"
                                           R"("coverImagePath":"c"}])")
                             << QStringLiteral("\u00e9\U0001F3B5/\"\\") << qint64(-1) << 0.0;
    // A negative duration is accepted as read.
    QTest::newRow("a repeated key: the last counts")
        << QByteArray(R"([{"title":"first","title":"last","artist":"a","album":"b","trackNumber":1,"year":2,)"
                      R"("genre":"g","duration":-0.5,"filePath":"/f","coverImagePath":"c"}])")
        << "last" << qint64(1) << -0.5;
}

void LibraryCacheTest::readableSongListForms()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, title);
    QFETCH(qint64, trackNumber);
    QFETCH(double, duration);
    const LibraryCache cache;
    // The document is written directly, so the reader meets these exact bytes rather than those a
    // save would produce.
    putFile(cache.libraryPath(), document);
    const auto read = cache.readSongs();
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.value.size(), 1);
    QCOMPARE(read.value.first().title(), title);
    QCOMPARE(read.value.first().trackNumber(), trackNumber);
    QCOMPARE(read.value.first().duration(), duration);
    QCOMPARE(read.value.first().filePath(), QStringLiteral("/f"));
}

void LibraryCacheTest::unreadableSongList()
{
    QFETCH(QByteArray, document);
    const LibraryCache cache;
    putFile(cache.libraryPath(), document);
    const auto read = cache.readSongs();
    // Failed is a different status from the Missing reported when there is no file (see
    // description()).
    QCOMPARE(read.status, LibraryCache::ReadStatus::Failed);
    QVERIFY(!read.error.isEmpty());
    QVERIFY(read.value.isEmpty()); // no partial read
}

void LibraryCacheTest::description_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("folder");

    // A fractional lastModified is accepted.
    QTest::newRow("documented form") << QByteArray(R"({"folderPath":"/m","lastModified":787000000.25,)"
                                                   R"("songCount":2,"version":"1.0"})")
                                     << true << "/m";
    // The version text and songCount are not checked against anything, so even a negative count
    // reads. Unknown keys are skipped.
    QTest::newRow("other order, extra keys, any version and count")
        << QByteArray(R"({"version":"9.9-beta","extra":[1],"songCount":-4,"lastModified":-1,"folderPath":"/x"})")
        << true << "/x";
    // lastModified must be a number, so text makes the description unreadable.
    QTest::newRow("lastModified as text") << QByteArray(R"({"folderPath":"/m","lastModified":"today",)"
                                                        R"("songCount":2,"version":"1.0"})")
                                          << false << "";
    QTest::newRow("version missing") << QByteArray(R"({"folderPath":"/m","lastModified":1,"songCount":2})") << false
                                     << "";
    QTest::newRow("an array") << QByteArray("[]") << false << "";
    QTest::newRow("empty file") << QByteArray() << false << "";
}

void LibraryCacheTest::description()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, readable);
    QFETCH(QString, folder);
    const LibraryCache cache;
    // Before anything is written, the status is Missing, not a failure.
    QCOMPARE(cache.readInfo().status, LibraryCache::ReadStatus::Missing);
    putFile(cache.infoPath(), document);
    const auto info = cache.readInfo();
    QCOMPARE(info.ok(), readable);
    // The error text is set exactly when the description cannot be read.
    QCOMPARE(info.error.isEmpty(), readable);
    if (readable)
        QCOMPARE(info.value.folderPath, folder);
}

void LibraryCacheTest::validation_data()
{
    QTest::addColumn<int>("songCount");
    QTest::addColumn<QList<int>>("existing"); // indexes of songs whose files exist
    QTest::addColumn<bool>("passes");

    // The rows bear out a rule: among the first ten songs, or all of them when there are fewer, at
    // least half must exist, and an empty list passes. For example, 5 of the first 10 passes, 4 of
    // the first 10 fails even with both later songs present, and 1 of 3 fails.
    QTest::newRow("empty cache") << 0 << QList<int>{} << true;
    QTest::newRow("12 songs, 5 of the first 10 exist") << 12 << QList<int>{0, 2, 4, 6, 9} << true;
    QTest::newRow("12 songs, 4 of the first 10 exist") << 12 << QList<int>{1, 3, 5, 7, 10, 11} << false;
    QTest::newRow("2 songs, 1 exists") << 2 << QList<int>{1} << true;
    QTest::newRow("3 songs, 1 exists") << 3 << QList<int>{0} << false;
    QTest::newRow("9 songs, 5 exist") << 9 << QList<int>{0, 1, 2, 3, 4} << true;
    QTest::newRow("9 songs, 4 exist") << 9 << QList<int>{5, 6, 7, 8} << false;
    QTest::newRow("1 song, missing") << 1 << QList<int>{} << false;
    QList<int> firstTen{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("100 songs, only the first 10 exist") << 100 << firstTen << true;
    QList<int> afterTen;
    for (int i = 10; i < 30; ++i)
        afterTen.append(i);
    QTest::newRow("30 songs, only those after the first 10 exist") << 30 << afterTen << false;
}

void LibraryCacheTest::validation()
{
    QFETCH(int, songCount);
    QFETCH(QList<int>, existing);
    QFETCH(bool, passes);

    QList<Song> songs;
    for (int i = 0; i < songCount; ++i) {
        const QString path = m_music->filePath(QStringLiteral("song%1.mp3").arg(i));
        // The file's contents do not matter, only that a file exists at the song's path.
        if (existing.contains(i))
            putFile(path, "ID3");
        songs.append(song(QString::number(i), path));
    }
    QCOMPARE(LibraryCache::passesValidation(songs), passes);
}

void LibraryCacheTest::rescanDifference_data()
{
    QTest::addColumn<QList<Song>>("published");
    QTest::addColumn<QList<Song>>("scanned");
    QTest::addColumn<int>("newSongs");
    QTest::addColumn<bool>("differs");

    const Song a = song(QStringLiteral("A"), QStringLiteral("/m/a.mp3"));
    const Song b = song(QStringLiteral("B"), QStringLiteral("/m/b.mp3"));
    const Song c = song(QStringLiteral("C"), QStringLiteral("/m/c.mp3"));

    // New ids and a new order still count as no difference. Songs are matched by their contents
    // and paths, not by id or position.
    QTest::newRow("the same songs, new ids, another order")
        << QList<Song>{a, b, c} << QList<Song>{rescanned(c), rescanned(a), rescanned(b)} << 0 << false;
    QTest::newRow("both empty") << QList<Song>{} << QList<Song>{} << 0 << false;
    QTest::newRow("a file added") << QList<Song>{a, b} << QList<Song>{a, b, c} << 1 << true;
    QTest::newRow("a file gone") << QList<Song>{a, b, c} << QList<Song>{a, c} << 0 << true;
    // A renamed file counts as one new song, and the one at the old path has gone.
    QTest::newRow("a file renamed")
        << QList<Song>{a, b}
        << QList<Song>{a, rescanned(b, [](CacheableSong &s) { s.filePath = QStringLiteral("/m/r.mp3"); })} << 1 << true;
    // c is new and b has gone, so there is one new song and the lists differ.
    QTest::newRow("one gone and one added") << QList<Song>{a, b} << QList<Song>{c, a} << 1 << true;
    QTest::newRow("every file new") << QList<Song>{} << QList<Song>{a, b} << 2 << true;
    QTest::newRow("every file gone") << QList<Song>{a, b} << QList<Song>{} << 0 << true;
    // One to one: a path listed twice does not stand in for a song that has gone.
    QTest::newRow("one path twice, one gone") << QList<Song>{a, b} << QList<Song>{a, rescanned(a)} << 0 << true;

    // Each change is made to b alone and keeps its path. newSongs stays 0, but any field that
    // differs makes the lists differ.
    const std::pair<const char *, std::function<void(CacheableSong &)>> changes[] = {
        {"retagged: title", [](CacheableSong &s) { s.title = QStringLiteral("New Title"); }},
        {"retagged: artist", [](CacheableSong &s) { s.artist = QStringLiteral("Bea"); }},
        {"retagged: album", [](CacheableSong &s) { s.album = QStringLiteral("Misses"); }},
        {"retagged: track", [](CacheableSong &s) { s.trackNumber = 4; }},
        {"retagged: year", [](CacheableSong &s) { s.year = 2001; }},
        {"retagged: genre", [](CacheableSong &s) { s.genre = QStringLiteral("Jazz"); }},
        {"another length", [](CacheableSong &s) { s.duration += 0.001; }},
        {"another cover", [](CacheableSong &s) { s.coverImagePath = Song::defaultCover; }},
    };
    for (const auto &[name, change] : changes)
        QTest::newRow(name) << QList<Song>{a, b} << QList<Song>{a, rescanned(b, change)} << 0 << true;
    // Not new, yet the stored path must be the one on disk now.
    const Song composed = song(QStringLiteral("B"), QStringLiteral("/m/b\u00e9.mp3"));
    // Both paths spell "bé": the published one with a precomposed é, and the scanned one with e
    // plus a combining acute. The paths match, so nothing is new, yet the stored text must be
    // replaced.
    QTest::newRow("path in another normal form")
        << QList<Song>{a, composed}
        << QList<Song>{a, rescanned(composed, [](CacheableSong &s) { s.filePath = QStringLiteral("/m/be\u0301.mp3"); })}
        << 0 << true;
}

void LibraryCacheTest::rescanDifference()
{
    QFETCH(QList<Song>, published);
    QFETCH(QList<Song>, scanned);
    QFETCH(int, newSongs);
    QFETCH(bool, differs);
    const auto difference = LibraryCacheLoader::compare(published, scanned);
    QCOMPARE(difference.newSongs, qsizetype(newSongs));
    QCOMPARE(difference.differs, differs);
}

void LibraryCacheTest::pathsCompareAsCanonicallyEquivalentText()
{
    const QString composed = QStringLiteral("/m/Caf\u00e9.mp3");
    const QString decomposed = QStringLiteral("/m/Cafe\u0301.mp3");
    // The precomposed and decomposed spellings compare as the same path. "/m/cafe.mp3" has no
    // accent and a lower-case c, and it is not the same path.
    QVERIFY(LibraryCache::samePath(composed, decomposed));
    QVERIFY(!LibraryCache::samePath(composed, QStringLiteral("/m/cafe.mp3")));
}

void LibraryCacheTest::clearRemovesBothDocuments()
{
    const LibraryCache cache;
    // Clearing when neither document exists removes nothing and reports no error.
    auto result = cache.clear();
    QVERIFY(!result.removedLibrary && !result.removedInfo && result.error.isEmpty());

    QString error;
    QVERIFY(cache.save({song(QStringLiteral("A"), QStringLiteral("/a"))}, QStringLiteral("/m"), &error));
    result = cache.clear();
    QVERIFY(result.removedLibrary && result.removedInfo && result.error.isEmpty());
    QVERIFY(!cache.libraryExists() && !cache.infoExists());

    putFile(cache.infoPath(), "{}"); // a lone description goes too
    result = cache.clear();
    // Only the description is reported as removed.
    QVERIFY(!result.removedLibrary && result.removedInfo);
    QVERIFY(!cache.infoExists());
}

void LibraryCacheTest::clearStopsAtTheFirstFailedRemoval()
{
    const LibraryCache cache;
    // A folder is kept aside rather than removed; where that name is taken by a folder that is
    // not empty, it cannot be.
    QVERIFY(QDir().mkpath(cache.libraryPath() + QStringLiteral("/inside")));
    QVERIFY(QDir().mkpath(cache.libraryPath() + QStringLiteral(".bad/inside")));
    // A description is present, so the test can see that clear() never reached it.
    putFile(cache.infoPath(), "{}");
    const auto result = cache.clear();
    QVERIFY(!result.error.isEmpty());
    // Neither document is reported as removed.
    QVERIFY(!result.removedLibrary && !result.removedInfo);
    QVERIFY(cache.infoExists()); // not attempted after the first failure
}

// Whatever lies at a cache document's name and cannot be read as one may be someone's: a save or
// a clear keeps it as "<name>.bad", as the stores do, and a save then writes the document anew.
void LibraryCacheTest::whatCannotBeReadIsKeptAside_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("save"); // or clear
    // Two documents, three kinds of thing at their names, and save or clear give twelve rows in
    // all.
    for (const QString &document : {LibraryCache::libraryFileName, LibraryCache::infoFileName}) {
        for (const char *kind : {"pipe", "link to /dev/zero", "unreadable file"}) {
            QTest::addRow("%s, %s, save", qPrintable(document), kind) << document << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, %s, clear", qPrintable(document), kind) << document << QString::fromLatin1(kind) << false;
        }
    }
}

void LibraryCacheTest::whatCannotBeReadIsKeptAside()
{
    QFETCH(QString, document);
    QFETCH(QString, kind);
    QFETCH(bool, save);
    const LibraryCache cache;
    QString error;
    // A readable pair of two songs for "/old" exists first. One of its documents is then replaced
    // below.
    QVERIFY(cache.save(songList(2, QStringLiteral("old")), QStringLiteral("/old"), &error));
    const QString path = m_docs + QLatin1Char('/') + document;
    const QString kept = path + QStringLiteral(".bad");
    // The document written by the save is removed, so the pipe, the link or the foreign file can
    // take its name.
    QVERIFY(QFile::remove(path));
    std::unique_ptr<FifoFixture> fifo;
    if (kind == QLatin1String("pipe")) {
        fifo = std::make_unique<FifoFixture>(path);
        QVERIFY(fifo->isValid());
    } else if (kind == QLatin1String("link to /dev/zero")) {
        // Reading through this link would return zeros without end.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        // A regular file whose content is not a cache document.
        putFile(path, "mine");
    }

    bool done = false;
    {
        // Permissions do not bind root: the unreadable file is met as an ordinary user.
        std::optional<UnprivilegedScope> unprivileged;
        if (kind == QLatin1String("unreadable file")) {
            // The ordinary user's scope lasts until the end of this block. problem() is empty only
            // when the switch worked.
            unprivileged.emplace(m_env->root());
            QVERIFY2(unprivileged->problem().isEmpty(), qPrintable(unprivileged->problem()));
            // Mode 0 leaves the file with no read permission for the ordinary user.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        }
        if (save) {
            done = cache.save(songList(3, QStringLiteral("new")), QStringLiteral("/new"), &error);
        } else {
            const LibraryCache::ClearResult cleared = cache.clear();
            error = cleared.error;
            done = error.isEmpty() && cleared.removedLibrary && cleared.removedInfo;
        }
        // Read and write permission is given back to the owner of the kept copy, so that its
        // contents can be compared after the block.
        if (unprivileged)
            QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0600) == 0);
    }
    // The result is checked only after the block, once the ordinary user's scope has ended.
    QVERIFY2(done, qPrintable(error));
    QVERIFY(!fifo || !fifo->releasedAReader());

    // lstat looks at the kept entry itself, not at what a link points to.
    struct stat info {};
    QVERIFY2(::lstat(QFile::encodeName(kept).constData(), &info) == 0, "nothing was kept");
    if (kind == QLatin1String("pipe"))
        QVERIFY(S_ISFIFO(info.st_mode));
    else if (kind == QLatin1String("link to /dev/zero"))
        QCOMPARE(QFileInfo(kept).symLinkTarget(), QStringLiteral("/dev/zero"));
    else
        QCOMPARE(readFile(kept), QByteArray("mine"));

    // After a save, the new pair reads back whole: three songs for "/new".
    if (save) {
        const auto songs = cache.readSongs();
        QVERIFY2(songs.ok(), qPrintable(songs.error));
        QCOMPARE(songs.value.size(), 3);
        const auto description = cache.readInfo();
        QVERIFY2(description.ok(), qPrintable(description.error));
        QCOMPARE(description.value.folderPath, QStringLiteral("/new"));
    } else {
        QVERIFY(!cache.libraryExists() && !cache.infoExists());
    }
    fifo.reset();
}

void LibraryCacheTest::failedSaveLeavesThePreviousPairWhole_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("infoBlocked");
    // A finite duration of any size can be written (see hugeDurationsRoundTrip). Infinity and NaN
    // cannot, so the save fails before anything replaces the old pair.
    QTest::newRow("infinite duration") << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("duration not a number") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("description cannot be written") << 10.0 << true;
}

void LibraryCacheTest::failedSaveLeavesThePreviousPairWhole()
{
    QFETCH(double, duration);
    QFETCH(bool, infoBlocked);
    const LibraryCache cache;
    QString error;
    QVERIFY(cache.save({song(QStringLiteral("Old"), QStringLiteral("/m/old.mp3"))}, QStringLiteral("/m"), &error));
    if (infoBlocked) {
        // A folder in the description's place, which cannot be kept aside either.
        QVERIFY(QFile::remove(cache.infoPath()));
        // The description's name is taken by a folder with content, and the ".bad" name by another
        // non-empty folder, so the save cannot write the description or move the folder aside.
        QVERIFY(QDir().mkpath(cache.infoPath() + QStringLiteral("/inside")));
        QVERIFY(QDir().mkpath(cache.infoPath() + QStringLiteral(".bad/inside")));
    }
    const QByteArray oldLibrary = readFile(cache.libraryPath());
    const QByteArray oldInfo = readFile(cache.infoPath());

    // The save must report failure and give an error text.
    QVERIFY(!cache.save({song(QStringLiteral("New"), QStringLiteral("/m/new.mp3"), duration)}, QStringLiteral("/m"),
                        &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(cache.libraryPath()), oldLibrary);
    QCOMPARE(readFile(cache.infoPath()), oldInfo);
    QStringList expected{QStringLiteral("cache_info.json"), QStringLiteral("library.json")};
    // The listing is in name order, so "cache_info.json.bad" falls between the description's
    // folder and "library.json".
    if (infoBlocked)
        expected.insert(1, QStringLiteral("cache_info.json.bad"));
    const QStringList left = QDir(m_docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, expected);
}

void LibraryCacheTest::wholeNumbersRoundTripAcrossTheirRange()
{
    const LibraryCache cache;
    const qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 smallest = std::numeric_limits<qint64>::min();
    // 99999999999999999 is above 2^53 = 9007199254740992, and -9007199254740993 is one below
    // -2^53. A double cannot hold either exactly, so both must be read as integers. The qint64
    // minimum and maximum test the ends of the range.
    const QList<Song> songs{Song(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), 99999999999999999,
                                 largest, QString(), 1, QStringLiteral("/m/a.mp3"), QString()),
                            Song(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), smallest,
                                 -9007199254740993, QString(), 1, QStringLiteral("/m/b.mp3"), QString())};
    QString error;
    QVERIFY(cache.save(songs, QStringLiteral("/m"), &error));
    const auto read = cache.readSongs();
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.value.at(0).trackNumber(), 99999999999999999);
    QCOMPARE(read.value.at(0).year(), largest);
    QCOMPARE(read.value.at(1).trackNumber(), smallest);
    QCOMPARE(read.value.at(1).year(), -9007199254740993);

    // One past the range is not a whole number the record can hold.
    putFile(cache.libraryPath(), readFile(cache.libraryPath()).replace("9223372036854775807", "9223372036854775808"));
    QVERIFY(!cache.readSongs().ok());
}

// A duration is a double: one beyond the 64-bit integers must not be written as an integer the
// reader cannot take, or the whole cache would be lost at the next launch.
void LibraryCacheTest::hugeDurationsRoundTrip_data()
{
    QTest::addColumn<double>("duration");
    // Values at and beyond the edges of the 64-bit integer range, and one ordinary fraction, must
    // all read back exactly equal.
    QTest::addRow("just below the smallest integer") << -9223372036854775807.0;
    QTest::addRow("the largest integer and beyond") << 9223372036854775807.0;
    QTest::addRow("far beyond") << 1e300;
    QTest::addRow("an ordinary one") << 215.5;
}

void LibraryCacheTest::hugeDurationsRoundTrip()
{
    QFETCH(double, duration);
    const LibraryCache cache;
    const QList<Song> songs{Song(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), 1, 2000, QString(),
                                 duration, QStringLiteral("/m/a.mp3"), QString())};
    QString error;
    QVERIFY(cache.save(songs, QStringLiteral("/m"), &error));
    const auto read = cache.readSongs();
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.value.at(0).duration(), duration);
}

void LibraryCacheTest::coverNamesThatLeadElsewhereStandForNone_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    // A plain file name reads back unchanged, even "..jpg". Names with a slash, absolute paths,
    // "." and ".." read back as "default_album".
    QTest::newRow("plain name") << "Ann_Hits.jpg" << "Ann_Hits.jpg";
    QTest::newRow("default cover") << "default_album" << "default_album";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("dots in a name") << "..jpg" << "..jpg";
    QTest::newRow("up and out") << "../../x" << "default_album";
    QTest::newRow("absolute") << "/etc/passwd" << "default_album";
    QTest::newRow("inside a folder") << "a/b.jpg" << "default_album";
    QTest::newRow("parent") << ".." << "default_album";
    QTest::newRow("itself") << "." << "default_album";
}

void LibraryCacheTest::coverNamesThatLeadElsewhereStandForNone()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    const LibraryCache cache;
    QString error;
    QVERIFY(cache.save({Song(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), 1, 2, QString(), 1,
                             QStringLiteral("/m/a.mp3"), stored)},
                       QStringLiteral("/m"), &error));
    const auto songs = cache.readSongs();
    QVERIFY2(songs.ok(), qPrintable(songs.error));
    QCOMPARE(songs.value.first().coverImagePath(), read);
    if (read == QStringLiteral("default_album") && stored != read)
        QVERIFY(!Song::coverFilePath(stored));
}

void LibraryCacheTest::fullDiskKeepsThePreviousPair()
{
    const LibraryCache cache;
    QString error;
    // The old pair is a single song, "old0".
    QVERIFY(cache.save(songList(1, QStringLiteral("old")), QStringLiteral("/m"), &error));
    const QByteArray oldLibrary = readFile(cache.libraryPath());
    const QByteArray oldInfo = readFile(cache.infoPath());
    bool saved = true;
    {
        // Room for the description but not for the new list, which is still far smaller than a
        // write buffer.
        FileSizeLimit limit(300);
        saved = cache.save(songList(4, QStringLiteral("new")), QStringLiteral("/m"), &error);
    }
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(cache.libraryPath()), oldLibrary);
    QCOMPARE(readFile(cache.infoPath()), oldInfo);
    // A failed save leaves no staged or kept-aside file beside the old pair.
    QCOMPARE(folderEntries(m_docs), (QStringList{QStringLiteral("cache_info.json"), QStringLiteral("library.json")}));
}

void LibraryCacheTest::interruptedCommitIsCleanedUp_data()
{
    // The files a save leaves when it is killed at each step: both new documents staged beside the
    // old pair, the old list kept as "library.json.previous", the new list in place, the new
    // description in place.
    QTest::addColumn<bool>("hadPair");
    QTest::addColumn<QStringList>("leftovers"); // of "libtemp", "infotemp", "previous"
    QTest::addColumn<bool>("newLibraryInPlace");
    QTest::addColumn<bool>("newInfoInPlace");
    QTest::addColumn<bool>("expectNewPair");

    // Until the new description is in place, the old pair wins and any new list in place is
    // undone. Once both new documents are in place, the new pair stays.
    const QStringList both{QStringLiteral("libtemp"), QStringLiteral("infotemp")};
    QTest::newRow("while staging the list") << true << QStringList{QStringLiteral("libtemp")} << false << false << false;
    QTest::newRow("both staged") << true << both << false << false << false;
    QTest::newRow("old list kept aside") << true << (both + QStringList{QStringLiteral("previous")}) << false << false
                                         << false;
    QTest::newRow("new list in place") << true << QStringList{QStringLiteral("infotemp"), QStringLiteral("previous")}
                                       << true << false << false;
    QTest::newRow("new pair in place") << true << QStringList{QStringLiteral("previous")} << true << true << true;
    // A first save has no old pair to restore. A new list without its description is removed,
    // leaving no documents.
    QTest::newRow("first save, new list in place") << false << QStringList{QStringLiteral("infotemp")} << true << false
                                                   << false;
    QTest::newRow("first save, staged") << false << both << false << false << false;
}

void LibraryCacheTest::interruptedCommitIsCleanedUp()
{
    QFETCH(bool, hadPair);
    QFETCH(QStringList, leftovers);
    QFETCH(bool, newLibraryInPlace);
    QFETCH(bool, newInfoInPlace);
    QFETCH(bool, expectNewPair);

    const LibraryCache cache;
    QString error;
    // The bytes of a three-song pair for "/new" serve as the new documents a killed save would
    // have left. The old save that may follow overwrites the files on disk.
    QVERIFY(cache.save(songList(3, QStringLiteral("new")), QStringLiteral("/new"), &error));
    const QByteArray newLibrary = readFile(cache.libraryPath());
    const QByteArray newInfo = readFile(cache.infoPath());
    QByteArray oldLibrary;
    QByteArray oldInfo;
    if (hadPair) {
        QVERIFY(cache.save(songList(2, QStringLiteral("old")), QStringLiteral("/old"), &error));
        oldLibrary = readFile(cache.libraryPath());
        oldInfo = readFile(cache.infoPath());
    } else {
        // Without an old pair, the folder starts with neither document.
        QVERIFY(cache.clear().error.isEmpty());
    }

    // Only rows with an old pair ask for the kept old list.
    if (leftovers.contains(QStringLiteral("previous")))
        putFile(cache.libraryPath() + QStringLiteral(".previous"), oldLibrary);
    if (leftovers.contains(QStringLiteral("libtemp")))
        putFile(cache.libraryPath() + QStringLiteral(".staged"), newLibrary);
    if (leftovers.contains(QStringLiteral("infotemp")))
        putFile(cache.infoPath() + QStringLiteral(".staged"), newInfo);
    if (newLibraryInPlace)
        putFile(cache.libraryPath(), newLibrary);
    if (newInfoInPlace)
        putFile(cache.infoPath(), newInfo);
    // The user's, or kept by the app for the user: the names of older versions' temporary files
    // (QSaveFile's "<name>.XXXXXX") cannot be told from these, so they stay too.
    const QStringList notOurs{QStringLiteral("library.json.bad"), QStringLiteral("library.json.backup"),
                              QStringLiteral("cache_info.json.ZzoQxw")};
    for (const QString &name : notOurs)
        putFile(m_docs + QLatin1Char('/') + name, "not ours to touch");

    // The clean-up must remove the cache's own leftovers and leave every other name alone.
    cache.cleanUpInterruptedSave();

    QStringList expected = notOurs;
    if (expectNewPair || hadPair)
        expected += {QStringLiteral("cache_info.json"), QStringLiteral("library.json")};
    // Sorted to match the name order of the folder listing.
    expected.sort();
    QCOMPARE(folderEntries(m_docs), expected);
    if (expectNewPair) {
        QCOMPARE(readFile(cache.libraryPath()), newLibrary);
        QCOMPARE(readFile(cache.infoPath()), newInfo);
    } else if (hadPair) {
        QCOMPARE(readFile(cache.libraryPath()), oldLibrary);
        QCOMPARE(readFile(cache.infoPath()), oldInfo);
    }
}

// Saves killed at random moments, each followed by the clean-up a start makes, always leave a
// pair that belongs together and nothing else.
void LibraryCacheTest::killedSavesLeaveAWholePair()
{
    const LibraryCache cache;
    QString error;
    QVERIFY(cache.save(songList(1, QStringLiteral("s")), QStringLiteral("/m"), &error));
    // A fixed seed makes the waits before each kill the same on every run.
    std::mt19937 random(20261214);
    for (int round = 0; round < 25; ++round) {
        // The child saves without end, with lists of 1 to 300 songs, so kills land at different
        // points of saves of different sizes. It never leaves the loop and stops only at the
        // SIGKILL.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                QString ignored;
                cache.save(songList(1 + i % 300, QStringLiteral("s")), QStringLiteral("/m"), &ignored);
            }
        }
        ::usleep(useconds_t(2000 + random() % 30000));
        ::kill(child, SIGKILL);
        // Reaping the child first means no save is still running when the clean-up starts.
        int status = 0;
        ::waitpid(child, &status, 0);

        // The clean-up a start makes. After it, only the two documents may remain.
        cache.cleanUpInterruptedSave();
        QCOMPARE(folderEntries(m_docs), (QStringList{QStringLiteral("cache_info.json"), QStringLiteral("library.json")}));
        const auto songs = cache.readSongs();
        const auto info = cache.readInfo();
        QVERIFY2(songs.ok(), qPrintable(songs.error));
        QVERIFY2(info.ok(), qPrintable(info.error));
        // The description's count matches the list, so both documents come from the same save.
        QCOMPARE(info.value.songCount, songs.value.size());
    }
}

QTEST_GUILESS_MAIN(LibraryCacheTest)
#include "tst_librarycache.moc"
