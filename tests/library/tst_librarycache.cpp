// The library cache documents on disk: their exact format, strict reading, the validation rule,
// the merge by file path, clearing, and saves that fail without harming the previous pair.

#include "LibraryCache.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

Song song(const QString &title, const QString &path, double duration = 200.5)
{
    return Song(title, QStringLiteral("Ann"), QStringLiteral("Hits"), 3, 1999, QStringLiteral("Pop"), duration, path,
                QStringLiteral("Ann_Hits.jpg"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


} // namespace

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
    void mergeLaysGivenSongsOverCachedOnes();
    void mergeTreatsCanonicallyEquivalentPathsAsOne();
    void clearRemovesBothDocuments();
    void clearStopsAtTheFirstFailedRemoval();
    void failedSaveLeavesThePreviousPairWhole_data();
    void failedSaveLeavesThePreviousPairWhole();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_music;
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
    QVERIFY(docs.removeRecursively());
    QVERIFY(QDir().mkpath(m_docs));
    m_music = std::make_unique<QTemporaryDir>();
}

void LibraryCacheTest::savedDocumentsHaveTheDocumentedForm()
{
    const LibraryCache cache;
    QCOMPARE(cache.libraryPath(), m_docs + QStringLiteral("/library.json"));
    QCOMPARE(cache.infoPath(), m_docs + QStringLiteral("/cache_info.json"));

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
    QVERIFY2(info.startsWith("{\"folderPath\":\"/m\",\"lastModified\":"), info.constData());
    QVERIFY2(info.endsWith(",\"songCount\":1,\"version\":\"1.0\"}"), info.constData());
    const QJsonObject object = QJsonDocument::fromJson(info).object();
    const double secondsSince2001 = QDateTime::currentSecsSinceEpoch() - 978307200.0;
    QVERIFY(std::abs(object.value(QStringLiteral("lastModified")).toDouble() - secondsSince2001) < 60);
    QVERIFY(QDir(m_docs).entryList(QDir::Files | QDir::Hidden).size() == 2); // no temporary files left
}

void LibraryCacheTest::roundTripKeepsFieldsAndDrawsNewIds()
{
    const LibraryCache cache;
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
    QCOMPARE(info.value.songCount, 3);
    QCOMPARE(info.value.version, QStringLiteral("1.0"));
}

void LibraryCacheTest::emptyListRoundTrips()
{
    const LibraryCache cache;
    QString error;
    QVERIFY(cache.save({}, QStringLiteral("/m"), &error));
    QCOMPARE(readFile(cache.libraryPath()), QByteArray("[]"));
    QCOMPARE(cache.readInfo().value.songCount, 0);
    const auto read = cache.readSongs();
    QVERIFY(read.ok());
    QVERIFY(read.value.isEmpty());
}

void LibraryCacheTest::unreadableSongList_data()
{
    QTest::addColumn<QByteArray>("document");
    const QByteArray good = R"({"title":"t","artist":"a","album":"b","trackNumber":1,"year":2,"genre":"g",)"
                            R"("duration":3.5,"filePath":"/f","coverImagePath":"c"})";
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("[{\"title\":");
    QTest::newRow("an object, not an array") << good;
    QTest::newRow("an entry that is not an object") << "[" + good + ",3]";
    QTest::newRow("missing genre") << "[" + good + "," + QByteArray(good).replace(R"("genre":"g",)", "") + "]";
    QTest::newRow("trackNumber as text") << "[" + QByteArray(good).replace(R"("trackNumber":1)", R"("trackNumber":"1")")
                                                + "]";
    QTest::newRow("fractional year") << "[" + QByteArray(good).replace(R"("year":2)", R"("year":2.5)") + "]";
    QTest::newRow("duration null") << "[" + QByteArray(good).replace(R"("duration":3.5)", R"("duration":null)") + "]";
    QTest::newRow("text after the list") << "[" + good + "] x";
    QTest::newRow("unknown escape") << "[" + QByteArray(good).replace(R"("t")", R"("\q")") + "]";
    QTest::newRow("raw line break in a text") << "[" + QByteArray(good).replace(R"("t")", "\"a\nb\"") + "]";
    QTest::newRow("number with a leading zero") << "[" + QByteArray(good).replace(R"("year":2)", R"("year":02)") + "]";
    QTest::newRow("number too large") << "[" + QByteArray(good).replace(R"("duration":3.5)", R"("duration":1e999)") + "]";
    QTest::newRow("unterminated") << "[" + good;
    QTest::newRow("trailing comma") << "[" + good + ",]";
    QTest::newRow("nested too deeply") << "[" + QByteArray(good).replace("{", R"({"extra":)" + QByteArray(5000, '[')) + "]";
}

void LibraryCacheTest::readableSongListForms_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("trackNumber");
    QTest::addColumn<double>("duration");

    QTest::newRow("spaces, unknown keys, other order")
        << QByteArray(" [ {\n\t\"coverImagePath\" : \"c\", \"extra\": {\"a\": [1, true, null, \"x\", {}]},"
                      " \"filePath\":\"/f\", \"duration\": 2.5e2, \"genre\":\"g\", \"year\": 1E3,"
                      " \"trackNumber\": 3.0, \"album\":\"b\", \"artist\":\"a\", \"title\":\"t\" } ]\r\n")
        << "t" << qint64(3) << 250.0;
    QTest::newRow("escapes") << QByteArray(R"([{"title":"\u00e9\ud83c\udfb5\/\"\\","artist":"a","album":"b",)"
                                           R"("trackNumber":-1,"year":2,"genre":"g","duration":0,"filePath":"/f",)"
                                           R"("coverImagePath":"c"}])")
                             << QStringLiteral("\u00e9\U0001F3B5/\"\\") << qint64(-1) << 0.0;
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
    writeFile(cache.libraryPath(), document);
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
    writeFile(cache.libraryPath(), document);
    const auto read = cache.readSongs();
    QCOMPARE(read.status, LibraryCache::ReadStatus::Failed);
    QVERIFY(!read.error.isEmpty());
    QVERIFY(read.value.isEmpty()); // no partial read
}

void LibraryCacheTest::description_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("folder");

    QTest::newRow("documented form") << QByteArray(R"({"folderPath":"/m","lastModified":787000000.25,)"
                                                   R"("songCount":2,"version":"1.0"})")
                                     << true << "/m";
    QTest::newRow("other order, extra keys, any version and count")
        << QByteArray(R"({"version":"9.9-beta","extra":[1],"songCount":-4,"lastModified":-1,"folderPath":"/x"})")
        << true << "/x";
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
    QCOMPARE(cache.readInfo().status, LibraryCache::ReadStatus::Missing);
    writeFile(cache.infoPath(), document);
    const auto info = cache.readInfo();
    QCOMPARE(info.ok(), readable);
    QCOMPARE(info.error.isEmpty(), readable);
    if (readable)
        QCOMPARE(info.value.folderPath, folder);
}

void LibraryCacheTest::validation_data()
{
    QTest::addColumn<int>("songCount");
    QTest::addColumn<QList<int>>("existing"); // indexes of songs whose files exist
    QTest::addColumn<bool>("passes");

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
        if (existing.contains(i))
            writeFile(path, "ID3");
        songs.append(song(QString::number(i), path));
    }
    QCOMPARE(LibraryCache::passesValidation(songs), passes);
}

void LibraryCacheTest::mergeLaysGivenSongsOverCachedOnes()
{
    const Song a = song(QStringLiteral("A"), QStringLiteral("/m/gone.mp3"));
    const Song b = song(QStringLiteral("B"), QStringLiteral("/m/b.mp3"));
    const Song oldB = song(QStringLiteral("old B"), QStringLiteral("/m/b.mp3"));
    const Song newB = song(QStringLiteral("B'"), QStringLiteral("/m/b.mp3"));
    const Song c = song(QStringLiteral("C"), QStringLiteral("/m/c.mp3"));

    const QList<Song> merged = LibraryCache::merge({a, oldB, b}, {newB, c});
    QCOMPARE(merged.size(), 3);
    QCOMPARE(merged.at(0), a); // its file has gone, but it stays
    QCOMPARE(merged.at(1), newB);
    QCOMPARE(merged.at(2), c);

    QCOMPARE(LibraryCache::merge({}, {c, b}), (QList<Song>{c, b}));
    QCOMPARE(LibraryCache::merge({a}, {}), QList<Song>{a});
}

void LibraryCacheTest::mergeTreatsCanonicallyEquivalentPathsAsOne()
{
    const QString composed = QStringLiteral("/m/Caf\u00e9.mp3");
    const QString decomposed = QStringLiteral("/m/Cafe\u0301.mp3");
    const Song cached = song(QStringLiteral("old"), composed);
    const Song given = song(QStringLiteral("new"), decomposed);
    const QList<Song> merged = LibraryCache::merge({cached}, {given});
    QCOMPARE(merged.size(), 1);
    QCOMPARE(merged.first(), given);
    QVERIFY(LibraryCache::samePath(composed, decomposed));
    QVERIFY(!LibraryCache::samePath(composed, QStringLiteral("/m/cafe.mp3")));
}

void LibraryCacheTest::clearRemovesBothDocuments()
{
    const LibraryCache cache;
    auto result = cache.clear();
    QVERIFY(!result.removedLibrary && !result.removedInfo && result.error.isEmpty());

    QString error;
    QVERIFY(cache.save({song(QStringLiteral("A"), QStringLiteral("/a"))}, QStringLiteral("/m"), &error));
    result = cache.clear();
    QVERIFY(result.removedLibrary && result.removedInfo && result.error.isEmpty());
    QVERIFY(!cache.libraryExists() && !cache.infoExists());

    writeFile(cache.infoPath(), "{}"); // a lone description goes too
    result = cache.clear();
    QVERIFY(!result.removedLibrary && result.removedInfo);
    QVERIFY(!cache.infoExists());
}

void LibraryCacheTest::clearStopsAtTheFirstFailedRemoval()
{
    const LibraryCache cache;
    // A folder that is not empty cannot be removed as a file.
    QVERIFY(QDir().mkpath(cache.libraryPath() + QStringLiteral("/inside")));
    writeFile(cache.infoPath(), "{}");
    const auto result = cache.clear();
    QVERIFY(!result.error.isEmpty());
    QVERIFY(!result.removedLibrary && !result.removedInfo);
    QVERIFY(cache.infoExists()); // not attempted after the first failure
}

void LibraryCacheTest::failedSaveLeavesThePreviousPairWhole_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("infoBlocked");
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
        QVERIFY(QFile::remove(cache.infoPath()));
        QVERIFY(QDir().mkpath(cache.infoPath() + QStringLiteral("/inside")));
    }
    const QByteArray oldLibrary = readFile(cache.libraryPath());
    const QByteArray oldInfo = readFile(cache.infoPath());

    QVERIFY(!cache.save({song(QStringLiteral("New"), QStringLiteral("/m/new.mp3"), duration)}, QStringLiteral("/m"),
                        &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(cache.libraryPath()), oldLibrary);
    QCOMPARE(readFile(cache.infoPath()), oldInfo);
    const QStringList left = QDir(m_docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, (QStringList{QStringLiteral("cache_info.json"), QStringLiteral("library.json")}));
}

QTEST_GUILESS_MAIN(LibraryCacheTest)
#include "tst_librarycache.moc"
