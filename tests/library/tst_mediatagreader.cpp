/*
 * Tests how MusicFileScanner turns a file's metadata into a Song. Most tests give the scanner a
 * fake metadata source, built from a list of items and a duration, and read an empty "My
 * Song.mp3". Those tests pin down the rules for text, genre, track, year, duration, picture
 * choice, cover caching and load failures. Other tests make real files, either with fixture
 * helpers or with external tagging programs, and read them with the default scanner. initTestCase
 * writes four pictures once. Before each test, init makes a new temporary folder and clears the
 * cached covers.
 */
#include "AudioFixtures.h"
#include "MusicFileScanner.h"
#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QDir>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using Items = QList<MetadataItem>;
// Registers the item list with the meta-type system, so data rows can store it in a QVariant and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Items)
using Commands = QList<QStringList>;

namespace {

// Prefix character of the MP4-style identifiers used in the genre and day rows.
const QString copyright = QString(QChar(0x00A9));

// An item found by its common key only, with no identifier and no value error.
MetadataItem common(const QString &key, MetadataValue value)
{
    return {key, std::nullopt, std::move(value), std::nullopt};
}

// An item found by its format identifier only, with no common key.
MetadataItem identified(const QString &identifier, MetadataValue value)
{
    return {std::nullopt, identifier, std::move(value), std::nullopt};
}

// The fake source reports both the item list and the duration as successful loads. Its default
// duration equals the one in read().
MetadataSourceFactory itemsSource(const Items &items, double duration = 215.0)
{
    Fixtures::SourceReport report;
    report.items = MetadataLoad<Items>::success(items);
    report.duration = MetadataLoad<double>::success(duration);
    return Fixtures::reporting(report);
}

// Each int is narrowed to one char, so values above 127 wrap. This builds the raw byte values used
// in the track rows.
QByteArray trackBytes(std::initializer_list<int> bytes)
{
    QByteArray result;
    for (int b : bytes)
        result.append(char(b));
    return result;
}

} // namespace

class TestMediaTagReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void extractYear_data();
    void extractYear();
    void untaggedFileGetsDefaults();
    void textRules_data();
    void textRules();
    void trackNumberForms_data();
    void trackNumberForms();
    void yearItems_data();
    void yearItems();
    void laterPictureWins();
    void existingCoverIsReused();
    void durationRules_data();
    void durationRules();
    void loadFailures_data();
    void loadFailures();
    void unloadableItemIsSkipped();
    void missingFileFailsBeforeRouting_data();
    void missingFileFailsBeforeRouting();
    void realFormats_data();
    void realFormats();
    void taggedByTools_data();
    void taggedByTools();
    void rawAdtsStreams();
    void wavInfoChunk();

private:
    // Reads m_song through a fake source holding the given items and duration.
    Song read(const Items &items, double duration = 215.0);

    // Created once for the whole run. init and the cover checks read its documents folder.
    std::unique_ptr<TestEnvironment> m_environment;
    // Replaced in every init. Resetting the pointer deletes the previous test's folder and its
    // files.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Lives for the whole run, so the pictures written once in initTestCase serve every row of
    // taggedByTools.
    QTemporaryDir m_pictures;
    // An empty file. Its name gives the default title "My Song", and its existence gets it past
    // the scanner's missing-file check.
    QString m_song;
};

void TestMediaTagReader::initTestCase()
{
    // Must exist before init, which reads its documents folder to clear the cover cache.
    m_environment = std::make_unique<TestEnvironment>();
    // Pictures told apart by their sides: a front cover, a back cover, and the sources of a GIF and
    // a WebP cover.
    QVERIFY(m_pictures.isValid());
    QVERIFY(AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("front.jpg")),
                                     AudioFixtures::jpegImage(Qt::red, 40)));
    QVERIFY(AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("back.jpg")),
                                     AudioFixtures::jpegImage(Qt::blue, 24)));
    QVERIFY(AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("gif-source.png")),
                                     AudioFixtures::pngImage(Qt::green, 36)));
    QVERIFY(AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("webp-source.png")),
                                     AudioFixtures::pngImage(Qt::yellow, 28)));
}

void TestMediaTagReader::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // Clears covers cached by earlier tests. The scanner skips a cover whose file already exists,
    // so a leftover file would hide the picture a test expects.
    QDir(m_environment->documentsFolder() + QStringLiteral("/MusicCovers")).removeRecursively();
    m_song = m_folder->filePath(QStringLiteral("My Song.mp3"));
    // The fake source supplies all metadata, so the file only needs to exist. Its bytes are never
    // parsed.
    QVERIFY(AudioFixtures::writeFile(m_song, QByteArray()));
}

Song TestMediaTagReader::read(const Items &items, double duration)
{
    MusicFileScanner scanner(itemsSource(items, duration));
    const std::optional<Song> song = scanner.extractMetadata(m_song);
    // With a fake source a missing song means the scanner broke its contract, so the whole run
    // stops rather than this test alone.
    if (!song)
        qFatal("the media route always gives a song");
    return *song;
}

// A year is a run of exactly four ASCII digits from 1900 to 2099, with no letter, digit,
// underscore or combining mark next to it. The first such run wins, otherwise the result is 0. In
// "x2020 1995", 2020 is rejected because of the x before it, so 1995 is taken. In "12020" the run
// has five digits, so there is no year.
void TestMediaTagReader::extractYear_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("year");
    QTest::newRow("iso date") << QStringLiteral("2021-03-04") << qint64(2021);
    QTest::newRow("date and time") << QStringLiteral("2019-05-01T10:00:00Z") << qint64(2019);
    QTest::newRow("parentheses") << QStringLiteral("(1999)") << qint64(1999);
    QTest::newRow("after a month") << QStringLiteral("March 1987") << qint64(1987);
    QTest::newRow("first of two") << QStringLiteral("1999/2000") << qint64(1999);
    QTest::newRow("five digits") << QStringLiteral("12020") << qint64(0);
    QTest::newRow("CJK letter after") << QStringLiteral("2020年") << qint64(0);
    QTest::newRow("accented letter before") << QStringLiteral("é2020") << qint64(0);
    QTest::newRow("underscore after") << QStringLiteral("2020_") << qint64(0);
    QTest::newRow("combining mark after") << QStringLiteral("2020\u0301") << qint64(0);
    QTest::newRow("later standalone year") << QStringLiteral("x2020 1995") << qint64(1995);
    QTest::newRow("before 1900") << QStringLiteral("1850") << qint64(0);
    QTest::newRow("after 2099") << QStringLiteral("2100") << qint64(0);
    QTest::newRow("lowest") << QStringLiteral("1900") << qint64(1900);
    QTest::newRow("highest") << QStringLiteral("2099") << qint64(2099);
    QTest::newRow("two digits") << QStringLiteral("99") << qint64(0);
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("other-script digits") << QStringLiteral("19\u0669\u0669") << qint64(0);
}

void TestMediaTagReader::extractYear()
{
    QFETCH(QString, text);
    QFETCH(qint64, year);
    QCOMPARE(MusicFileScanner::extractYear(text), year);
}

void TestMediaTagReader::untaggedFileGetsDefaults()
{
    // No items and a 3.5-second duration: every text field falls back to its default, and the
    // duration passes through unchanged.
    const Song song = read({}, 3.5);
    QCOMPARE(song.title(), QStringLiteral("My Song"));
    QCOMPARE(song.artist(), QStringLiteral("Unknown Artist"));
    QCOMPARE(song.album(), QStringLiteral("Unknown Album"));
    QCOMPARE(song.genre(), QStringLiteral("Unknown"));
    QCOMPARE(song.trackNumber(), 0);
    QCOMPARE(song.year(), 0);
    QCOMPARE(song.duration(), 3.5);
    QCOMPARE(song.filePath(), m_song);
    QCOMPARE(song.coverImagePath(), QStringLiteral("default_album"));
}

// Titles are trimmed, and empty or non-text values are skipped, so an earlier title stays. Genre
// is read from the TCON, MP4 genre and content-rating identifiers. Identifiers must match exactly
// and in case, and an item that has a common key is not read by its identifier.
void TestMediaTagReader::textRules_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("genre");

    const QString fileTitle = QStringLiteral("My Song");
    const QString unknown = QStringLiteral("Unknown");
    QTest::newRow("blank title keeps the file name")
        << Items{common(MetadataCommonKey::title, QStringLiteral("   "))} << fileTitle << unknown;
    QTest::newRow("trimmed") << Items{common(MetadataCommonKey::title, QStringLiteral("  晴天\n"))}
                             << QStringLiteral("晴天") << unknown;
    QTest::newRow("later non-empty title wins")
        << Items{common(MetadataCommonKey::title, QStringLiteral("First")),
                 common(MetadataCommonKey::title, QStringLiteral("")),
                 common(MetadataCommonKey::title, QStringLiteral("Second"))}
        << QStringLiteral("Second") << unknown;
    // A number value under the title key is ignored, so the file name stays.
    QTest::newRow("number title ignored") << Items{common(MetadataCommonKey::title, qint64(5))} << fileTitle << unknown;
    QTest::newRow("TCON genre") << Items{identified(QStringLiteral("TCON"), QStringLiteral("Rock"))} << fileTitle
                                << QStringLiteral("Rock");
    QTest::newRow("MP4 genre") << Items{identified(copyright + QStringLiteral("gen"), QStringLiteral("Jazz"))}
                               << fileTitle << QStringLiteral("Jazz");
    QTest::newRow("content rating fills the genre")
        << Items{identified(QStringLiteral("com.apple.iTunes.contentRating"), QStringLiteral("Explicit"))}
        << fileTitle << QStringLiteral("Explicit");
    // The key "type" matches no field read here, and its TCON identifier is not consulted, so the
    // genre stays Unknown.
    QTest::newRow("common key hides the identifier")
        << Items{MetadataItem{QStringLiteral("type"), QStringLiteral("TCON"), QStringLiteral("Rock"), std::nullopt}}
        << fileTitle << unknown;
    QTest::newRow("prefixed identifier") << Items{identified(QStringLiteral("id3/TCON"), QStringLiteral("Rock"))}
                                         << fileTitle << unknown;
    QTest::newRow("identifier case") << Items{identified(QStringLiteral("tcon"), QStringLiteral("Rock"))} << fileTitle
                                     << unknown;
    // The title is read only from its common key, so this identifier changes nothing.
    QTest::newRow("identifier of a common field is not read")
        << Items{identified(QStringLiteral("TIT2"), QStringLiteral("Ignored"))} << fileTitle << unknown;
}

void TestMediaTagReader::textRules()
{
    QFETCH(Items, items);
    QFETCH(QString, title);
    QFETCH(QString, genre);
    const Song song = read(items);
    QCOMPARE(song.title(), title);
    QCOMPARE(song.genre(), genre);
}

void TestMediaTagReader::trackNumberForms_data()
{
    QTest::addColumn<MetadataValue>("value");
    QTest::addColumn<qint64>("track");
    // Every row follows an earlier track 9, so "unchanged" shows as 9.
    QTest::newRow("of total") << MetadataValue(QStringLiteral("3/12")) << qint64(3);
    QTest::newRow("leading zero") << MetadataValue(QStringLiteral("07")) << qint64(7);
    QTest::newRow("plus sign") << MetadataValue(QStringLiteral("+4")) << qint64(4);
    QTest::newRow("negative") << MetadataValue(QStringLiteral("-1")) << qint64(-1);
    QTest::newRow("leading space") << MetadataValue(QStringLiteral(" 3")) << qint64(9);
    QTest::newRow("letter") << MetadataValue(QStringLiteral("3a")) << qint64(9);
    QTest::newRow("starts with slash") << MetadataValue(QStringLiteral("/3")) << qint64(9);
    QTest::newRow("empty") << MetadataValue(QString()) << qint64(9);
    QTest::newRow("past 64 bits") << MetadataValue(QStringLiteral("99999999999999999999")) << qint64(9);
    QTest::newRow("number zero") << MetadataValue(qint64(0)) << qint64(0);
    QTest::newRow("MP4 bytes") << MetadataValue(trackBytes({0, 0, 0, 5, 0, 0x0C, 0, 0})) << qint64(5);
    QTest::newRow("three bytes") << MetadataValue(trackBytes({0, 0, 5})) << qint64(9);
    QTest::newRow("absent") << MetadataValue() << qint64(9);
}

void TestMediaTagReader::trackNumberForms()
{
    QFETCH(MetadataValue, value);
    QFETCH(qint64, track);
    // The same row runs through both identifiers. The first item sets track 9 (as text for TRCK,
    // as a number for trkn), so a rejected second value leaves 9.
    const Song fromTrck = read({identified(QStringLiteral("TRCK"), QStringLiteral("9")), identified(QStringLiteral("TRCK"), value)});
    QCOMPARE(fromTrck.trackNumber(), track);
    const Song fromTrkn = read({identified(QStringLiteral("trkn"), qint64(9)), identified(QStringLiteral("trkn"), value)});
    QCOMPARE(fromTrkn.trackNumber(), track);
}

// Text values go through extractYear. Unlike titles, a later text with no year overwrites an
// earlier year with 0.
void TestMediaTagReader::yearItems_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<qint64>("year");
    QTest::newRow("TDRC date and time") << Items{identified(QStringLiteral("TDRC"), QStringLiteral("2019-05-01 10:00"))}
                                        << qint64(2019);
    QTest::newRow("later text without a year resets")
        << Items{identified(QStringLiteral("TDRC"), QStringLiteral("2019")),
                 identified(QStringLiteral("TYER"), QStringLiteral("unknown"))}
        << qint64(0);
    // A number value bypasses the 1900–2099 check, so 1850 is kept.
    QTest::newRow("number taken unchecked") << Items{identified(QStringLiteral("TYER"), qint64(1850))} << qint64(1850);
    QTest::newRow("MP4 day") << Items{identified(copyright + QStringLiteral("day"), QStringLiteral("2004-01-01T08:00:00Z"))}
                             << qint64(2004);
    QTest::newRow("release date") << Items{identified(QStringLiteral("com.apple.iTunes.releaseDate"), QStringLiteral("1988"))}
                                  << qint64(1988);
    QTest::newRow("creation date text") << Items{common(MetadataCommonKey::creationDate, QStringLiteral("1977"))}
                                        << qint64(1977);
    // Under the creation-date key only text counts. The later number is ignored and 1977 stays.
    QTest::newRow("creation date number ignored")
        << Items{common(MetadataCommonKey::creationDate, QStringLiteral("1977")),
                 common(MetadataCommonKey::creationDate, qint64(2001))}
        << qint64(1977);
}

void TestMediaTagReader::yearItems()
{
    QFETCH(Items, items);
    QFETCH(qint64, year);
    QCOMPARE(read(items).year(), year);
}

void TestMediaTagReader::laterPictureWins()
{
    const QByteArray red = AudioFixtures::pngImage(Qt::red);
    const QByteArray blue = AudioFixtures::pngImage(Qt::blue);
    // Two pictures of different colours: the later artwork item must win over the earlier one.
    const Song song = read({common(MetadataCommonKey::artist, QStringLiteral("Ann")),
                            common(MetadataCommonKey::albumName, QStringLiteral("Hits")),
                            identified(QStringLiteral("APIC"), red), common(MetadataCommonKey::artwork, blue)});
    // The cover file name joins artist and album with an underscore: "Ann" and "Hits" give
    // "Ann_Hits.jpg".
    QCOMPARE(song.coverImagePath(), QStringLiteral("Ann_Hits.jpg"));
    const QString stored = m_environment->documentsFolder() + QStringLiteral("/MusicCovers/Ann_Hits.jpg");
    // The picture is given as PNG but is stored as JPEG.
    QCOMPARE(QImageReader(stored).format(), QByteArray("jpeg"));
    QVERIFY(Fixtures::similar(Fixtures::coverColour(stored), Qt::blue));
}

void TestMediaTagReader::existingCoverIsReused()
{
    // Untagged songs share the default texts' cover: the first picture stays.
    const Song first = read({identified(QStringLiteral("covr"), AudioFixtures::pngImage(Qt::red))});
    // Started after the first read, so the capture holds only the second read's output, which must
    // report the skipped, already existing cover.
    ConsoleCapture console;
    const Song second = read({identified(QStringLiteral("covr"), AudioFixtures::pngImage(Qt::green))});
    QVERIFY(console.finish().contains(QStringLiteral("封面已存在，跳过处理: Unknown_Artist_Unknown_Album.jpg")));
    // The default texts "Unknown Artist" and "Unknown Album" give this name, with their spaces
    // turned into underscores.
    QCOMPARE(first.coverImagePath(), QStringLiteral("Unknown_Artist_Unknown_Album.jpg"));
    QCOMPARE(second.coverImagePath(), first.coverImagePath());
    const QString stored = m_environment->documentsFolder() + QLatin1String("/MusicCovers/") + first.coverImagePath();
    QVERIFY(Fixtures::similar(Fixtures::coverColour(stored), Qt::red));
}

void TestMediaTagReader::durationRules_data()
{
    QTest::addColumn<double>("loaded");
    QTest::addColumn<double>("duration");
    // Finite values pass through unchanged, negative ones included. Infinity and NaN become 0.
    QTest::newRow("finite") << 12.5 << 12.5;
    QTest::newRow("negative passes") << -1.0 << -1.0;
    QTest::newRow("indefinite") << std::numeric_limits<double>::infinity() << 0.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void TestMediaTagReader::durationRules()
{
    QFETCH(double, loaded);
    QFETCH(double, duration);
    QCOMPARE(read({}, loaded).duration(), duration);
}

void TestMediaTagReader::loadFailures_data()
{
    QTest::addColumn<bool>("listFails");
    QTest::newRow("metadata list") << true;
    QTest::newRow("duration") << false;
}

// Whichever of the two loads fails, extraction throws a metadata read error. Its description is a
// fixed prefix, the path and the source's own message.
void TestMediaTagReader::loadFailures()
{
    QFETCH(bool, listFails);
    Fixtures::SourceReport report;
    if (listFails)
        report.items = MetadataLoad<Items>::failure(QStringLiteral("The file could not be opened"));
    else
        report.duration = MetadataLoad<double>::failure(QStringLiteral("The file could not be opened"));
    MusicFileScanner scanner(Fixtures::reporting(report));
    try {
        scanner.extractMetadata(m_song);
        // Reached only if no exception was thrown.
        QFAIL("a failed load gives no song");
    } catch (const MusicScanError &error) {
        QCOMPARE(error.kind(), MusicScanError::Kind::MetadataReadError);
        QCOMPARE(error.errorDescription(), QStringLiteral("元数据读取错误: 读取元数据失败: ") + m_song
                                               + QStringLiteral(", 错误: The file could not be opened"));
    }
}

void TestMediaTagReader::unloadableItemIsSkipped()
{
    // A later non-empty title would normally win, but an item carrying a value error is skipped,
    // so "Kept" stays.
    MetadataItem broken = common(MetadataCommonKey::title, QStringLiteral("Broken"));
    broken.valueError = QStringLiteral("cannot load");
    const Song song = read({common(MetadataCommonKey::title, QStringLiteral("Kept")), broken});
    QCOMPARE(song.title(), QStringLiteral("Kept"));
}

void TestMediaTagReader::missingFileFailsBeforeRouting_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("mp3") << QStringLiteral("gone.mp3");
    QTest::newRow("FLAC") << QStringLiteral("gone.FLAC");
    QTest::newRow("ogg") << QStringLiteral("gone.ogg");
}

// The path check runs before the extension picks a reader, for upper-case extensions too. This
// source would give a song if it were reached, so the error can only come from the check.
void TestMediaTagReader::missingFileFailsBeforeRouting()
{
    QFETCH(QString, name);
    const QString path = m_folder->filePath(name);
    MusicFileScanner scanner(itemsSource({}));
    try {
        scanner.extractMetadata(path);
        QFAIL("a missing file must fail");
    } catch (const MusicScanError &error) {
        QCOMPARE(error.errorDescription(), QStringLiteral("路径错误: 文件不存在: ") + path);
    }
}

// The upper-case row checks that the extension is matched without regard to case.
void TestMediaTagReader::realFormats_data()
{
    QTest::addColumn<QString>("fileName");
    for (const char *name : {"tagged.mp3", "tagged.m4a", "tagged.wav", "tagged.aiff", "tagged.wma", "tagged.flac",
                             "tagged.ogg", "TAGGED.MP3"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestMediaTagReader::realFormats()
{
    QFETCH(QString, fileName);
    const QString path = m_folder->filePath(fileName);
    // The suffix makes the album, and so the cover file name, differ for each format.
    const QString album = QStringLiteral("Été à Pékin 北京 ") + QFileInfo(fileName).suffix();
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("晴天 Café");
    // The slash in the artist checks that the cover file name contains no path separator.
    tags.artist = QStringLiteral("Zoë/周杰伦");
    tags.album = album;
    tags.genre = QStringLiteral("Mandopop");
    tags.track = QStringLiteral("3");
    tags.date = QStringLiteral("2003-07-31");
    tags.picture = AudioFixtures::jpegImage(Qt::red, 32);
    QString error;
    QVERIFY2(AudioFixtures::makeAudio(path, tags, 0.3, &error), qPrintable(error));

    MusicFileScanner scanner;
    const std::optional<Song> song = scanner.extractMetadata(path);
    QVERIFY(song);
    QCOMPARE(song->title(), tags.title);
    QCOMPARE(song->artist(), tags.artist);
    QCOMPARE(song->album(), album);
    QCOMPARE(song->genre(), tags.genre);
    QCOMPARE(song->trackNumber(), 3);
    QCOMPARE(song->year(), 2003);
    // The file lasts 0.3 s. The range allows for each container's rounding.
    QVERIFY2(song->duration() > 0.25 && song->duration() < 0.5, qPrintable(QString::number(song->duration())));
    QCOMPARE(song->filePath(), path);
    // coverFileName gives the name the scanner stores under coverCacheDirectory. The stored file
    // must be a JPEG whose colour matches the red picture.
    const QString cover = MusicFileScanner::coverFileName(tags.artist, album);
    QCOMPARE(song->coverImagePath(), cover);
    QVERIFY(!cover.contains(QLatin1Char('/')));
    const QString stored = scanner.coverCacheDirectory() + QLatin1Char('/') + cover;
    QCOMPARE(QImageReader(stored).format(), QByteArray("jpeg"));
    QVERIFY(Fixtures::similar(Fixtures::coverColour(stored), Qt::red));
}

// Files made and tagged as users' taggers make them: an MP3's text fields come from the first of its
// ID3v2, APE and ID3v1 tags that has each, and every format gives one cover, the front cover
// wherever it stands (else the first picture), in GIF and WebP too. In the commands, "%file" is the
// song, "%wav" a second of tone, "%front" (40 x 40), "%back" (24 x 24), "%gif" (36 x 36) and
// "%webp" (28 x 28) the pictures; the cover a row expects is named by its side.
void TestMediaTagReader::taggedByTools_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<Commands>("commands");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addColumn<int>("coverSide"); // 0: no cover

    const QString v1Title = QStringLiteral("V1 Title"), v1Artist = QStringLiteral("V1 Artist"),
                  v1Album = QStringLiteral("V1 Album");
    const QStringList lame{QStringLiteral("lame"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                           QStringLiteral("%wav"), QStringLiteral("%file")};
    const QStringList lameId3v1Only{QStringLiteral("lame"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                                    QStringLiteral("128"), QStringLiteral("--id3v1-only"), QStringLiteral("--tt"),
                                    v1Title, QStringLiteral("--ta"), v1Artist, QStringLiteral("--tl"), v1Album,
                                    QStringLiteral("%wav"), QStringLiteral("%file")};
    const QStringList id3v1{QStringLiteral("id3v2"), QStringLiteral("-1"), QStringLiteral("-t"), v1Title,
                            QStringLiteral("-a"), v1Artist, QStringLiteral("-A"), v1Album, QStringLiteral("%file")};
    // ID3v1 texts must still be read after the gain step rewrites the file, in both of its modes.
    QTest::addRow("MP3: ID3v1, then mp3gain in track mode")
        << QStringLiteral("v1.mp3")
        << Commands{lame, id3v1,
                    {QStringLiteral("mp3gain"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-k"),
                     QStringLiteral("%file")}}
        << v1Title << v1Artist << v1Album << 0;
    QTest::addRow("MP3: ID3v1 by lame, then mp3gain in album mode")
        << QStringLiteral("v1.mp3")
        << Commands{lameId3v1Only,
                    {QStringLiteral("mp3gain"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("-k"),
                     QStringLiteral("%file")}}
        << v1Title << v1Artist << v1Album << 0;
    // Following the tag order, the title comes from the APE tag and the artist and album from
    // ID3v1.
    QTest::addRow("MP3: ID3v1, and an APE tag holding a title alone")
        << QStringLiteral("ape.mp3")
        << Commands{lameId3v1Only,
                    {QStringLiteral("kid3-cli"), QStringLiteral("-c"), QStringLiteral("tag 3"), QStringLiteral("-c"),
                     QStringLiteral("set title 'APE Title'"), QStringLiteral("-c"), QStringLiteral("save"),
                     QStringLiteral("%file")}}
        << QStringLiteral("APE Title") << v1Artist << v1Album << 0;
    QTest::addRow("MP3: ID3v2 and ID3v1 disagreeing")
        << QStringLiteral("both.mp3")
        << Commands{lame, id3v1,
                    {QStringLiteral("id3v2"), QStringLiteral("-2"), QStringLiteral("-t"), QStringLiteral("V2 Title"),
                     QStringLiteral("-a"), QStringLiteral("V2 Artist"), QStringLiteral("-A"), QStringLiteral("V2 Album"),
                     QStringLiteral("%file")}}
        << QStringLiteral("V2 Title") << QStringLiteral("V2 Artist") << QStringLiteral("V2 Album") << 0;
    // The fallback works per field: ID3v2 gives title and artist, ID3v1 the missing album.
    QTest::addRow("MP3: ID3v2 without an album, ID3v1 with one")
        << QStringLiteral("both.mp3")
        << Commands{lame, id3v1,
                    {QStringLiteral("id3v2"), QStringLiteral("-2"), QStringLiteral("-t"), QStringLiteral("V2 Title"),
                     QStringLiteral("-a"), QStringLiteral("V2 Artist"), QStringLiteral("%file")}}
        << QStringLiteral("V2 Title") << QStringLiteral("V2 Artist") << v1Album << 0;

    const QString title = QStringLiteral("Song"), artist = QStringLiteral("Band"), album = QStringLiteral("Record");
    const QStringList eyeD3Texts{QStringLiteral("eyeD3"), QStringLiteral("-Q"), QStringLiteral("-t"), title,
                                 QStringLiteral("-a"), artist, QStringLiteral("-A"), album};
    const QString eyeD3Front = QStringLiteral("--add-image=%front:FRONT_COVER:Front");
    const QString eyeD3Back = QStringLiteral("--add-image=%back:BACK_COVER:Back");
    // Both orders must give the 40-pixel front cover.
    QTest::addRow("MP3: front, then back")
        << QStringLiteral("covers.mp3") << Commands{lame, eyeD3Texts + QStringList{eyeD3Front, eyeD3Back, QStringLiteral("%file")}}
        << title << artist << album << 40;
    QTest::addRow("MP3: back, then front")
        << QStringLiteral("covers.mp3") << Commands{lame, eyeD3Texts + QStringList{eyeD3Back, eyeD3Front, QStringLiteral("%file")}}
        << title << artist << album << 40;
    // The first command turns the PNG into a GIF, and the second attaches it as picture type 3.
    // The stored cover keeps its 36-pixel side after conversion to JPEG.
    QTest::addRow("MP3: a GIF cover")
        << QStringLiteral("gif.mp3")
        << Commands{lame,
                    {QStringLiteral("ffmpeg"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-i"), QStringLiteral("%pictures/gif-source.png"), QStringLiteral("%gif")},
                    {QStringLiteral("mid3v2"), QStringLiteral("-t"), title, QStringLiteral("-a"), artist,
                     QStringLiteral("-A"), album, QStringLiteral("--picture=%gif:Cover:3:image/gif"),
                     QStringLiteral("%file")}}
        << title << artist << album << 36;

    const QStringList aac{QStringLiteral("ffmpeg"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-i"), QStringLiteral("%wav"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                          QStringLiteral("%file")};
    const QStringList atomicParsley{QStringLiteral("AtomicParsley"), QStringLiteral("%file"), QStringLiteral("--title"),
                                    title, QStringLiteral("--artist"), artist, QStringLiteral("--album"), album};
    const QStringList overWrite{QStringLiteral("--overWrite")};
    // The front comes first and is taken as the first picture.
    QTest::addRow("M4A: front, then back")
        << QStringLiteral("covers.m4a")
        << Commands{aac, atomicParsley + QStringList{QStringLiteral("--artwork"), QStringLiteral("%front"),
                                                     QStringLiteral("--artwork"), QStringLiteral("%back")} + overWrite}
        << title << artist << album << 40;
    // An MP4 cover list names no picture types: the first picture is the cover.
    QTest::addRow("M4A: back, then front")
        << QStringLiteral("covers.m4a")
        << Commands{aac, atomicParsley + QStringList{QStringLiteral("--artwork"), QStringLiteral("%back"),
                                                     QStringLiteral("--artwork"), QStringLiteral("%front")} + overWrite}
        << title << artist << album << 24;

    const QStringList wma{QStringLiteral("ffmpeg"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-i"), QStringLiteral("%wav"), QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                          QStringLiteral("-metadata"), QStringLiteral("title=") + title, QStringLiteral("-metadata"),
                          QStringLiteral("artist=") + artist, QStringLiteral("-metadata"),
                          QStringLiteral("album=") + album, QStringLiteral("%file")};
    // kid3 stores the second picture it is given ahead of the first.
    const auto kid3Pictures = [](const QString &first, int firstType, const QString &second, int secondType) {
        return QStringList{QStringLiteral("kid3-cli"),
                           QStringLiteral("-c"), QStringLiteral("set picture:'%1' 'First'").arg(first),
                           QStringLiteral("-c"), QStringLiteral("set picture.pictureType %1").arg(firstType),
                           QStringLiteral("-c"), QStringLiteral("set picture[1]:'%1' 'Second'").arg(second),
                           QStringLiteral("-c"), QStringLiteral("set picture[1].pictureType %1").arg(secondType),
                           QStringLiteral("%file")};
    };
    // Because kid3 reverses the order, passing the back (type 4) first puts the front first in the
    // file. Either way the front, typed 3, must be chosen.
    QTest::addRow("WMA: front, then back")
        << QStringLiteral("covers.wma") << Commands{wma, kid3Pictures(QStringLiteral("%back"), 4, QStringLiteral("%front"), 3)}
        << title << artist << album << 40;
    QTest::addRow("WMA: back, then front")
        << QStringLiteral("covers.wma") << Commands{wma, kid3Pictures(QStringLiteral("%front"), 3, QStringLiteral("%back"), 4)}
        << title << artist << album << 40;

    // The first command makes the WebP from its PNG source, and the second attaches it with type
    // 3. The stored cover keeps the 28-pixel side.
    QTest::addRow("FLAC: a WebP cover")
        << QStringLiteral("webp.flac")
        << Commands{{QStringLiteral("cwebp"), QStringLiteral("-quiet"), QStringLiteral("%pictures/webp-source.png"),
                     QStringLiteral("-o"), QStringLiteral("%webp")},
                    {QStringLiteral("flac"), QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-T"),
                     QStringLiteral("TITLE=") + title, QStringLiteral("-T"), QStringLiteral("ARTIST=") + artist,
                     QStringLiteral("-T"), QStringLiteral("ALBUM=") + album,
                     QStringLiteral("--picture=3|image/webp||28x28x24|%webp"), QStringLiteral("-o"),
                     QStringLiteral("%file"), QStringLiteral("%wav")}}
        << title << artist << album << 28;
    const QStringList opusenc{QStringLiteral("opusenc"), QStringLiteral("--quiet"), QStringLiteral("--title"), title,
                              QStringLiteral("--artist"), artist, QStringLiteral("--album"), album};
    const QStringList opusInput{QStringLiteral("%wav"), QStringLiteral("%file")};
    // The back comes first with type 4, but the expected cover is the front's 40 pixels.
    QTest::addRow("Opus in Ogg: back, then front")
        << QStringLiteral("opus.ogg")
        << Commands{opusenc + QStringList{QStringLiteral("--picture"), QStringLiteral("4||||%back"),
                                          QStringLiteral("--picture"), QStringLiteral("%front")} + opusInput}
        << title << artist << album << 40;
    QTest::addRow("Opus in Ogg: a front cover")
        << QStringLiteral("opus.ogg")
        << Commands{opusenc + QStringList{QStringLiteral("--picture"), QStringLiteral("%front")} + opusInput}
        << title << artist << album << 40;
    const QStringList oggFlac{QStringLiteral("flac"), QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--ogg"),
                              QStringLiteral("-T"), QStringLiteral("TITLE=") + title, QStringLiteral("-T"),
                              QStringLiteral("ARTIST=") + artist, QStringLiteral("-T"), QStringLiteral("ALBUM=") + album,
                              QStringLiteral("-o"), QStringLiteral("%file")};
    QTest::addRow("FLAC in Ogg: back, then front")
        << QStringLiteral("flac.ogg")
        << Commands{oggFlac + QStringList{QStringLiteral("--picture=4||||%back"), QStringLiteral("--picture=%front"),
                                          QStringLiteral("%wav")}}
        << title << artist << album << 40;
    // With only a back cover present, the first picture is used, which gives 24 pixels.
    QTest::addRow("FLAC in Ogg: a back cover alone")
        << QStringLiteral("flac.ogg")
        << Commands{oggFlac + QStringList{QStringLiteral("--picture=4||||%back"), QStringLiteral("%wav")}}
        << title << artist << album << 24;
}

void TestMediaTagReader::taggedByTools()
{
    QFETCH(QString, fileName);
    QFETCH(Commands, commands);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QFETCH(int, coverSide);
    // Every program is checked before anything runs, so a missing program skips the row without
    // leaving half-made files.
    for (const QStringList &command : commands) {
        if (QStandardPaths::findExecutable(command.first()).isEmpty())
            QSKIP(qPrintable(command.first() + QStringLiteral(" is not installed")));
    }
    const QString path = m_folder->filePath(fileName);
    const QString wav = m_folder->filePath(QStringLiteral("tone.wav"));
    QString error;
    // One second of 440 Hz tone at 44.1 kHz, in 16-bit stereo, is the audio every command encodes.
    QVERIFY2(AudioFixtures::run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                        QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                                        QStringLiteral("16"), wav, QStringLiteral("synth"),
                                                        QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440")},
                                &error),
             qPrintable(error));
    // Takes the argument by value, so the replacements change a copy. Placeholders may sit inside
    // a larger argument, such as in "--add-image=%front:FRONT_COVER:Front".
    const auto filledIn = [&](QString argument) {
        return argument.replace(QLatin1String("%file"), path)
            .replace(QLatin1String("%wav"), wav)
            .replace(QLatin1String("%front"), m_pictures.filePath(QStringLiteral("front.jpg")))
            .replace(QLatin1String("%back"), m_pictures.filePath(QStringLiteral("back.jpg")))
            .replace(QLatin1String("%gif"), m_folder->filePath(QStringLiteral("cover.gif")))
            .replace(QLatin1String("%webp"), m_folder->filePath(QStringLiteral("cover.webp")))
            .replace(QLatin1String("%pictures"), m_pictures.path());
    };
    // The first element is the program, and only the remaining elements get their placeholders
    // filled in. The commands run in order, each on the file the previous one left.
    for (const QStringList &command : commands) {
        QStringList arguments;
        for (const QString &argument : command.mid(1))
            arguments << filledIn(argument);
        QVERIFY2(AudioFixtures::run(command.first(), arguments, &error), qPrintable(error));
    }

    MusicFileScanner scanner;
    const std::optional<Song> song = scanner.extractMetadata(path);
    QVERIFY(song);
    QCOMPARE(song->title(), title);
    QCOMPARE(song->artist(), artist);
    QCOMPARE(song->album(), album);
    // A row with no picture must end with the default cover name and no check on a stored file.
    if (coverSide == 0) {
        QCOMPARE(song->coverImagePath(), Song::defaultCover);
        return;
    }
    QCOMPARE(song->coverImagePath(), MusicFileScanner::coverFileName(artist, album));
    QImageReader stored(scanner.coverCacheDirectory() + QLatin1Char('/') + song->coverImagePath());
    QCOMPARE(stored.format(), QByteArray("jpeg"));
    // The side identifies which of the four pictures became the cover, since each picture has a
    // different size.
    QCOMPARE(stored.size(), QSize(coverSide, coverSide));
}

void TestMediaTagReader::rawAdtsStreams()
{
    // A plain stream: duration from its frames, no tags.
    const QString plain = m_folder->filePath(QStringLiteral("stream.aac"));
    QString error;
    QVERIFY2(AudioFixtures::makeAudio(plain, {}, 0.5, &error), qPrintable(error));
    MusicFileScanner scanner;
    const std::optional<Song> song = scanner.extractMetadata(plain);
    QVERIFY(song);
    QCOMPARE(song->title(), QStringLiteral("stream"));
    QCOMPARE(song->artist(), QStringLiteral("Unknown Artist"));
    // Without tags the duration comes from the frames, and it must land within 0.06 s of the half
    // second written.
    QVERIFY2(qAbs(song->duration() - 0.5) < 0.06, qPrintable(QString::number(song->duration())));
    QCOMPARE(song->coverImagePath(), QStringLiteral("default_album"));

    // Tags in an ID3 header in front of the stream.
    const QString tagged = m_folder->filePath(QStringLiteral("tagged.aac"));
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("晴天");
    tags.artist = QStringLiteral("Ann");
    tags.album = QStringLiteral("Hits");
    QVERIFY2(AudioFixtures::makeAudio(tagged, tags, 0.5, &error), qPrintable(error));
    const std::optional<Song> read = scanner.extractMetadata(tagged);
    QVERIFY(read);
    QCOMPARE(read->title(), tags.title);
    QCOMPARE(read->artist(), tags.artist);
    QCOMPARE(read->album(), tags.album);
    // A looser bound than for the plain stream is allowed once the ID3 header sits in front of the
    // frames.
    QVERIFY2(qAbs(read->duration() - 0.5) < 0.1, qPrintable(QString::number(read->duration())));

    // Bytes that are no audio at all go to the discoverer and fail with its reason.
    const QString noise = m_folder->filePath(QStringLiteral("noise.aac"));
    // 4096 bytes of 'x', which no reader accepts as audio.
    QVERIFY(AudioFixtures::writeFile(noise, QByteArray(4096, 'x')));
    try {
        scanner.extractMetadata(noise);
        QFAIL("noise is no audio");
    } catch (const MusicScanError &failure) {
        // Only the prefix is fixed, because the reason after it comes from the discoverer.
        QVERIFY(failure.errorDescription().startsWith(QStringLiteral("元数据读取错误: 读取元数据失败: ") + noise
                                                      + QStringLiteral(", 错误: ")));
    }
}

void TestMediaTagReader::wavInfoChunk()
{
    const QString path = m_folder->filePath(QStringLiteral("info.wav"));
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("Info Title");
    tags.artist = QStringLiteral("Info Artist");
    tags.album = QStringLiteral("Info Album");
    tags.genre = QStringLiteral("Ambient");
    tags.track = QStringLiteral("4");
    QString error;
    // Tags are written into the WAV file's INFO chunk. The track text "4" must come back as the
    // number 4.
    QVERIFY2(AudioFixtures::makeWavWithInfoTags(path, tags, &error), qPrintable(error));
    const std::optional<Song> song = MusicFileScanner().extractMetadata(path);
    QVERIFY(song);
    QCOMPARE(song->title(), tags.title);
    QCOMPARE(song->artist(), tags.artist);
    QCOMPARE(song->album(), tags.album);
    QCOMPARE(song->genre(), tags.genre);
    QCOMPARE(song->trackNumber(), 4);
}

// Runs the tests without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMediaTagReader)
#include "tst_mediatagreader.moc"
