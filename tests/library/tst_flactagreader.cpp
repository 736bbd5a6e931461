// The FLAC tag reader: precedence between the metadata source and the file's own blocks, the
// cover cache, and failures of the source; on byte-built files and on files made by flac/metaflac.
#include "FlacMetadataBlocks.h"
#include "MusicFileScanner.h"

#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Fixtures;

class TestFlacTagReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void precedence_data();
    void precedence();
    void coverSources_data();
    void coverSources();
    void existingCoverIsReused();
    void duration_data();
    void duration();
    void durationLoadFailureIsRaised();
    void metadataLoadFailure();
    void notFlacButSourceOpens();
    void realFileThroughTheScan();

private:
    // The song of the file; `printed` receives the lines the reader prints.
    Song read(const QByteArray &file, const SourceReport &report, const QString &name = QStringLiteral("my.song.flac"),
              QStringList *printed = nullptr);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFlacTagReader::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
}

void TestFlacTagReader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    emptyCoverFolder();
}

Song TestFlacTagReader::read(const QByteArray &file, const SourceReport &report, const QString &name,
                             QStringList *printed)
{
    // The bytes are written under the given name inside this test's temporary folder, so the name
    // is the one the title falls back to: "my.song.flac" gives the title "my.song".
    return readSong(&MusicFileScanner::extractFLACMetadata, writeFile(m_dir->path(), name, file), report, printed);
}

namespace {
// The file has three blocks: a STREAMINFO of 34 zero bytes, the comment list, and padding flagged
// as the last block. The reader therefore walks past one block before it reaches the comments.
QByteArray fileWithComments(const QList<QByteArray> &comments)
{
    return flacFile({flacBlock(kStreamInfo, QByteArray(34, 0)), flacBlock(kVorbisComment, commentList(comments)),
                     flacBlock(kPadding, QByteArray(16, 0), true)});
}
} // namespace

void TestFlacTagReader::precedence_data()
{
    // A null QString means the source reports no title item at all. An empty but non-null one is a
    // real item with an empty value. The two cases are told apart by isNull().
    QTest::addColumn<QString>("sourceTitle"); // null: no item
    QTest::addColumn<QString>("sourceDate");
    QTest::addColumn<QList<QByteArray>>("comments");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("track");
    QTest::addColumn<qint64>("year");
    QTest::addColumn<QString>("genre");

    const QString none;
    // The source's title loses its trailing space and line break.
    QTest::newRow("source title trimmed") << "Song \n" << none << QList<QByteArray>{} << "Song" << 0ll << 0ll
                                          << "Unknown";
    // A TITLE comment is taken as written, with no trimming, and it overrides the source's title.
    QTest::newRow("TITLE comment wins with its blanks")
        << "Source" << none << QList<QByteArray>{"TITLE= Spaced "} << " Spaced " << 0ll << 0ll << "Unknown";
    QTest::newRow("source title of blanks") << "   " << none << QList<QByteArray>{} << "" << 0ll << 0ll << "Unknown";
    QTest::newRow("empty TITLE comment keeps the source's") << "Source" << none << QList<QByteArray>{"TITLE="}
                                                            << "Source" << 0ll << 0ll << "Unknown";
    // With no title from the source or the comments, only the last extension is dropped:
    // "my.song.flac" becomes "my.song".
    QTest::newRow("no title: file name without its last extension")
        << none << none << QList<QByteArray>{} << "my.song" << 0ll << 0ll << "Unknown";
    QTest::newRow("empty source title ignored") << "" << none << QList<QByteArray>{} << "my.song" << 0ll << 0ll
                                                << "Unknown";
    QTest::newRow("keys in any case") << none << none << QList<QByteArray>{"title=a", "Genre=Jazz", "tracknumber=5"}
                                      << "a" << 5ll << 0ll << "Jazz";
    QTest::newRow("track 07") << none << none << QList<QByteArray>{"TRACKNUMBER=07"} << "my.song" << 7ll << 0ll
                              << "Unknown";
    QTest::newRow("track +3") << none << none << QList<QByteArray>{"TRACKNUMBER=+3"} << "my.song" << 3ll << 0ll
                              << "Unknown";
    QTest::newRow("track -1") << none << none << QList<QByteArray>{"TRACKNUMBER=-1"} << "my.song" << -1ll << 0ll
                              << "Unknown";
    // "3/12" is not a whole integer, so the track stays 0 rather than taking the 3 before the
    // slash.
    QTest::newRow("track 3/12") << none << none << QList<QByteArray>{"TRACKNUMBER=3/12"} << "my.song" << 0ll << 0ll
                                << "Unknown";
    QTest::newRow("track empty") << none << none << QList<QByteArray>{"TRACKNUMBER="} << "my.song" << 0ll << 0ll
                                 << "Unknown";
    QTest::newRow("empty genre stays Unknown") << none << none << QList<QByteArray>{"GENRE="} << "my.song" << 0ll
                                               << 0ll << "Unknown";
    // The year is the leading number of the source's creation date.
    QTest::newRow("source creation date") << none << "1999-01-01" << QList<QByteArray>{} << "my.song" << 0ll << 1999ll
                                          << "Unknown";
    // A DATE comment overrides the year taken from the source: "2019-05-01" gives 2019.
    QTest::newRow("DATE 2019-05-01") << none << "1999" << QList<QByteArray>{"DATE=2019-05-01"} << "my.song" << 0ll
                                     << 2019ll << "Unknown";
    QTest::newRow("DATE with May 1987") << none << none << QList<QByteArray>{"DATE=May 1987"} << "my.song" << 0ll
                                        << 1987ll << "Unknown";
    // Eight digits with no separator give no year, so the year is 0.
    QTest::newRow("eight-digit DATE") << none << none << QList<QByteArray>{"DATE=20190501"} << "my.song" << 0ll << 0ll
                                      << "Unknown";
    // "1850" gives a year of 0, and the DATE comment still displaces the source's 1999.
    QTest::newRow("DATE 1850 replaces the source's year")
        << none << "1999" << QList<QByteArray>{"DATE=1850"} << "my.song" << 0ll << 0ll << "Unknown";
    QTest::newRow("YEAR without DATE") << none << none << QList<QByteArray>{"YEAR=2001"} << "my.song" << 0ll << 2001ll
                                       << "Unknown";
    QTest::newRow("DATE before YEAR") << none << none << QList<QByteArray>{"YEAR=2001", "DATE=2010"} << "my.song"
                                      << 0ll << 2010ll << "Unknown";
    // An empty DATE sets the year to 0, and the YEAR comment is not consulted after it.
    QTest::newRow("empty DATE clears, no fall-back to YEAR")
        << none << "1999" << QList<QByteArray>{"DATE=", "YEAR=2001"} << "my.song" << 0ll << 0ll << "Unknown";
}

void TestFlacTagReader::precedence()
{
    QFETCH(QString, sourceTitle);
    QFETCH(QString, sourceDate);
    QFETCH(QList<QByteArray>, comments);
    QFETCH(QString, title);
    QFETCH(qint64, track);
    QFETCH(qint64, year);
    QFETCH(QString, genre);

    // The report's duration stays at its default, a success of 0.
    SourceReport report;
    QList<MetadataItem> items;
    if (!sourceTitle.isNull())
        items << item(MetadataCommonKey::title, sourceTitle);
    if (!sourceDate.isNull())
        items << item(MetadataCommonKey::creationDate, sourceDate);
    // The items are replaced even when the list is empty, so the source always reports success.
    report.items = MetadataLoad<QList<MetadataItem>>::success(items);

    const Song song = read(fileWithComments(comments), report);
    QCOMPARE(song.title(), title);
    QCOMPARE(song.trackNumber(), track);
    QCOMPARE(song.year(), year);
    QCOMPARE(song.genre(), genre);
}

void TestFlacTagReader::coverSources_data()
{
    addCoverSourceRows();
}

void TestFlacTagReader::coverSources()
{
    QFETCH(bool, sourceArtwork);
    QFETCH(bool, filePicture);
    QFETCH(QColor, colour);

    // The cover name is built from these comments. The slash in "Blue/Red" becomes an underscore
    // in "The_Band_Blue_Red.jpg".
    QList<QByteArray> blocks{flacBlock(kStreamInfo, QByteArray(34, 0)),
                             flacBlock(kVorbisComment, commentList({"ARTIST=The Band", "ALBUM=Blue/Red"}))};
    if (filePicture)
        blocks << flacBlock(kPicture, Picture{3, "image/png", "", pngImage(Qt::blue)}.body());
    blocks << flacBlock(kPadding, {}, true);
    // With artwork on, the source also reports the artist "Source". The check on the next line
    // shows that the ARTIST comment wins over it.
    const Song song = read(flacFile(blocks), reportWithArtwork(sourceArtwork));
    QCOMPARE(song.artist(), QStringLiteral("The Band"));
    if (!colour.isValid()) {
        QCOMPARE(song.coverImagePath(), Song::defaultCover);
        return;
    }
    // Named after the final artist and album, the comments' ones.
    QCOMPARE(song.coverImagePath(), QStringLiteral("The_Band_Blue_Red.jpg"));
    // The colour only has to come within 40 per channel, which allows for the stored cover being a
    // re-encoded image.
    QVERIFY(similar(coverColour(coverFile(song.coverImagePath())), colour));
}

// The second song of an album finds the cover file and neither decodes nor writes its picture.
void TestFlacTagReader::existingCoverIsReused()
{
    // This file has no STREAMINFO block. Its PICTURE block has an empty MIME type and is flagged
    // as the last block.
    const QByteArray file = flacFile({flacBlock(kVorbisComment, commentList({"ARTIST=A", "ALBUM=B"})),
                                      flacBlock(kPicture, Picture{3, "", "", pngImage(Qt::green)}.body(), true)});
    QStringList printed;
    const Song first = read(file, {}, QStringLiteral("one.flac"), &printed);
    // The first read saves the green picture and prints a single line naming the stored file.
    QCOMPARE(printed, QStringList{QStringLiteral("封面已保存: A_B.jpg")});
    const QByteArray stored = readFile(coverFile(QStringLiteral("A_B.jpg")));

    const QByteArray other = flacFile({flacBlock(kVorbisComment, commentList({"ARTIST=A", "ALBUM=B"})),
                                       flacBlock(kPicture, Picture{3, "", "", pngImage(Qt::yellow)}.body(), true)});
    // readSong overwrites `printed`, so an empty list below means this second read printed
    // nothing.
    const Song second = read(other, {}, QStringLiteral("two.flac"), &printed);
    QCOMPARE(printed, QStringList());
    QCOMPARE(second.coverImagePath(), first.coverImagePath());
    // The stored bytes are unchanged, so the yellow picture was neither decoded nor written over
    // the green one.
    QCOMPARE(readFile(coverFile(QStringLiteral("A_B.jpg"))), stored);
}

void TestFlacTagReader::duration_data()
{
    QTest::addColumn<double>("reported");
    QTest::addColumn<double>("stored");

    // A finite duration is kept as reported, while NaN and infinity are stored as 0.
    QTest::newRow("seconds kept") << 245.3 << 245.3;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0;
}

void TestFlacTagReader::duration()
{
    QFETCH(double, reported);
    QFETCH(double, stored);

    SourceReport report;
    report.duration = MetadataLoad<double>::success(reported);
    // The duration comes from the source report, not from the all-zero STREAMINFO block.
    QCOMPARE(read(fileWithComments({}), report).duration(), stored);
}

void TestFlacTagReader::durationLoadFailureIsRaised()
{
    SourceReport report;
    report.duration = MetadataLoad<double>::failure(QStringLiteral("cannot decode"));
    const QString path = writeFile(m_dir->path(), QStringLiteral("broken.flac"), fileWithComments({"TITLE=x"}));
    // The reader is called directly instead of through readSong, so the exception reaches this
    // test rather than qFatal.
    MusicFileScanner scanner(reporting(report));
    try {
        scanner.extractFLACMetadata(path);
        // This line is reached only if the call returns normally.
        QFAIL("no error raised");
    } catch (const MetadataLoadError &error) {
        // The source's error as it came: the scan prints it without a prefix of its own.
        QCOMPARE(error.errorDescription(), QStringLiteral("cannot decode"));
    }
}

// The message is printed once; the comments and the PICTURE block still fill the song.
void TestFlacTagReader::metadataLoadFailure()
{
    SourceReport report;
    report.duration = MetadataLoad<double>::success(3.5);
    // Only the item load fails here. The duration load still succeeds, and the song keeps its 3.5.
    report.items = MetadataLoad<QList<MetadataItem>>::failure(QStringLiteral("no metadata"));
    const QByteArray file = flacFile({flacBlock(kVorbisComment, commentList({"TITLE=T", "ALBUM=Al"})),
                                      flacBlock(kPicture, Picture{3, "", "", pngImage(Qt::blue)}.body(), true)});
    QStringList printed;
    const Song song = read(file, report, QStringLiteral("my.song.flac"), &printed);
    // Two lines are printed: the failure message, then the saved cover. With no ARTIST comment,
    // the cover name uses "Unknown_Artist".
    QCOMPARE(printed, (QStringList{QStringLiteral("AVFoundation读取FLAC元数据部分失败，继续尝试手动解析"),
                                           QStringLiteral("封面已保存: Unknown_Artist_Al.jpg")}));
    QCOMPARE(song.title(), QStringLiteral("T"));
    QCOMPARE(song.artist(), QStringLiteral("Unknown Artist"));
    QCOMPARE(song.album(), QStringLiteral("Al"));
    QCOMPARE(song.duration(), 3.5);
    QCOMPARE(song.coverImagePath(), QStringLiteral("Unknown_Artist_Al.jpg"));
}

// The source's values stand, overridden by what the comment walk finds in the bytes.
void TestFlacTagReader::notFlacButSourceOpens()
{
    SourceReport report;
    report.items = MetadataLoad<QList<MetadataItem>>::success(
        {item(MetadataCommonKey::title, QStringLiteral("From Source")), item(MetadataCommonKey::artist, QStringLiteral("Singer"))});
    // The file starts with "RIFF" instead of the FLAC signature, followed directly by a comment
    // block flagged as the last block.
    const QByteArray file = "RIFF" + flacBlock(kVorbisComment, commentList({"ARTIST=Bytes"}), true);
    QStringList printed;
    const Song song = read(file, report, QStringLiteral("odd.flac"), &printed);
    QCOMPARE(printed, QStringList{QStringLiteral("不是有效的FLAC文件")});
    QCOMPARE(song.title(), QStringLiteral("From Source"));
    // The source's title stands, but its artist "Singer" is replaced by "Bytes" from the comment
    // walk.
    QCOMPARE(song.artist(), QStringLiteral("Bytes"));
    // There is no PICTURE block and no source artwork, so the song gets the default cover.
    QCOMPARE(song.coverImagePath(), Song::defaultCover);
    QCOMPARE(song.filePath(), QDir(m_dir->path()).filePath(QStringLiteral("odd.flac")));
}

// The scan's per-file step with the system's metadata source on a file made by flac and metaflac.
void TestFlacTagReader::realFileThroughTheScan()
{
    const QString picture = writeFile(m_dir->path(), QStringLiteral("front.png"), pngImage(Qt::blue, 16));
    // makeFlac returns an empty path when sox, flac or metaflac fails or cannot be run.
    const QString path = makeFlac(m_dir->path(), QStringLiteral("Real Track.flac"),
                                  {QStringLiteral("TITLE=Real Title"), QStringLiteral("ARTIST=Real Artist"),
                                   QStringLiteral("ALBUM=Real Album"), QStringLiteral("GENRE=Folk"),
                                   QStringLiteral("TRACKNUMBER=04"), QStringLiteral("DATE=2003-02-01")},
                                  picture);
    QVERIFY(!path.isEmpty());
    // Here the scanner uses the system's metadata source instead of a fake report.
    MusicFileScanner scanner(MetadataSources::systemFactory());
    const auto song = scanner.extractMetadata(path);
    QVERIFY(song.has_value());
    QCOMPARE(song->title(), QStringLiteral("Real Title"));
    QCOMPARE(song->artist(), QStringLiteral("Real Artist"));
    QCOMPARE(song->album(), QStringLiteral("Real Album"));
    QCOMPARE(song->genre(), QStringLiteral("Folk"));
    // The leading zero of "04" is dropped.
    QCOMPARE(song->trackNumber(), 4);
    // The year is the leading number of the DATE tag.
    QCOMPARE(song->year(), 2003);
    // makeWav's default length is 0.1 s, and the source reports it as exactly that.
    QCOMPARE(song->duration(), 0.1);
    // The spaces in the artist and album names become underscores in the cover's file name.
    QCOMPARE(song->coverImagePath(), QStringLiteral("Real_Artist_Real_Album.jpg"));
    QVERIFY(similar(coverColour(coverFile(song->coverImagePath())), Qt::blue));
}

QTEST_MAIN(TestFlacTagReader)
#include "tst_flactagreader.moc"
