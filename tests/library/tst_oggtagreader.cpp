// The Ogg Vorbis tag reader: the picture comment search, the comment-packet reader and the
// precedence between the metadata source and the stream; on byte-built streams and on files made
// by oggenc and vorbiscomment.
#include "MusicFileScanner.h"
#include "OggVorbisComments.h"

#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Fixtures;
using Map = VorbisCommentMap;

namespace {

// Builds one comment line whose value is the base64 of a PICTURE block body with picture type 3
// (front cover among the FLAC picture types), MIME type image/png and an empty description. The
// key carries its own '=' so rows can vary the key's case or what follows the separator.
QByteArray pictureComment(const QByteArray &data, const QByteArray &key = "METADATA_BLOCK_PICTURE=")
{
    return key + Picture{3, "image/png", "", data}.body().toBase64();
}

// An identification page, a comment page and an audio page ending at 10.0 s (441000 at 44.1 kHz).
QByteArray stream(const QList<QByteArray> &comments)
{
    // The second argument of oggPage is the granule position the page ends at, so 441000 samples
    // at 44100 Hz gives the 10.0 s that the duration rows expect from the page scan.
    return oggPage(vorbisIdentification(44100), 0, 0) + oggPage(vorbisCommentPacket(commentList(comments)), 0, 1)
        + oggPage("audio", 441000, 2);
}

} // namespace

// Covers four static readers of OggVorbisComments and MusicFileScanner::extractOGGMetadata,
// reached through readSong. Each test gets a fresh temporary directory from init.
class TestOggTagReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pictureSearch_data();
    void pictureSearch();
    void commentParse_data();
    void commentParse();
    void commentReader_data();
    void commentReader();
    void commentReaderFailures();
    void packetOverTwoPages();

    void precedence_data();
    void precedence();
    void duration_data();
    void duration();
    void coverSources_data();
    void coverSources();
    void sourceFailuresArePrinted();
    void notAnOggStream();
    void realFileThroughTheScan();

private:
    // Always names the file a.b.ogg, so the file-name fallback title is "a.b" in every row that
    // gives no title.
    Song read(const QByteArray &file, const SourceReport &report, QStringList *printed = nullptr);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOggTagReader::initTestCase()
{
    // Created once for the whole run, unlike m_dir, which init replaces before every test
    // function.
    m_env = std::make_unique<TestEnvironment>();
}

void TestOggTagReader::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its directory, so
    // no test sees files written by an earlier one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    emptyCoverFolder();
}

Song TestOggTagReader::read(const QByteArray &file, const SourceReport &report, QStringList *printed)
{
    // The stream bytes reach the scanner only through a real file on disk.
    return readSong(&MusicFileScanner::extractOGGMetadata, writeFile(m_dir->path(), QStringLiteral("a.b.ogg"), file),
                    report, printed);
}

void TestOggTagReader::pictureSearch_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("picture");

    const QByteArray good = pictureComment("PICTURE");
    QTest::newRow("picture comment") << commentList({"TITLE=x", good}) << true << QByteArray("PICTURE");
    QTest::newRow("key in any case") << commentList({pictureComment("P", "metadata_block_Picture=")}) << true
                                     << QByteArray("P");
    // A value that fails base64 decoding is passed over, and the search goes on to the next
    // comment.
    QTest::newRow("first not base64, second used")
        << commentList({"METADATA_BLOCK_PICTURE=not base64!", good}) << true << QByteArray("PICTURE");
    // The trailing newline makes base64 decoding fail, and as this is the only comment the search
    // finds nothing.
    QTest::newRow("line break makes it undecodable")
        << commentList({"METADATA_BLOCK_PICTURE=" + Picture{3, "", "", "P"}.body().toBase64() + "\n"}) << false
        << QByteArray();
    // Unlike an undecodable value, a value that decodes but does not hold a picture body stops the
    // search, so the valid comment after it is never reached.
    QTest::newRow("decodable but no picture body ends the search")
        << commentList({"METADATA_BLOCK_PICTURE=AAAA", good}) << false << QByteArray();
    // A value that is not valid UTF-8 is passed over like an undecodable one, and the next comment
    // is used.
    QTest::newRow("invalid UTF-8 skipped") << commentList({"METADATA_BLOCK_PICTURE=\xFF", good}) << true
                                           << QByteArray("PICTURE");
    // The combining mark right after '=' is enough for the comment not to yield a picture,
    // although the base64 body after it is valid.
    QTest::newRow("= joined with a combining mark")
        << commentList({"METADATA_BLOCK_PICTURE=\xCC\x81" + Picture{3, "", "", "P"}.body().toBase64()}) << false
        << QByteArray();
    // Dropping the last byte leaves the picture comment's declared length one byte longer than the
    // data left in the list.
    QTest::newRow("picture runs past the list") << commentList({good}).chopped(1) << false << QByteArray();
    // The comment bytes are present, but with a count of 0 none of them is read.
    QTest::newRow("count 0") << commentList({good}, "v", 0) << false << QByteArray();
    // Seven bytes cannot hold both the 4-byte vendor length and the 4-byte comment count.
    QTest::newRow("shorter than 8 bytes") << QByteArray(7, '\0') << false << QByteArray();
    // A vendor length near the top of the 32-bit range must be seen as running past the list, not
    // wrap to a small offset.
    QTest::newRow("vendor length past the list") << (le32(0xFFFFFFF0) + le32(1) + good) << false << QByteArray();
}

void TestOggTagReader::pictureSearch()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, present);
    QFETCH(QByteArray, picture);

    // Works on the raw comment list, with no Ogg framing and no packet header.
    const auto result = OggVorbisComments::extractPictureFromComments(list);
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, picture);
}

void TestOggTagReader::commentParse_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("present");
    QTest::addColumn<Map>("expected");

    // With an empty vendor string the list is exactly 8 bytes: a zero vendor length and a zero
    // count. This gives an empty map rather than no result.
    QTest::newRow("8 bytes: empty map") << commentList({}, "") << true << Map();
    QTest::newRow("7 bytes: none") << commentList({}, "").chopped(1) << false << Map();
    // The vendor length claims 9 bytes, but only 5 bytes follow it.
    QTest::newRow("vendor length past the list") << (le32(9) + "v" + le32(0)) << false << Map();
    // The count promises 3 comments; the second has no '=' and the third is a bare length with
    // nothing behind it. The comment read before the damage is kept, with its key upper-cased.
    QTest::newRow("damaged comment ends the parse")
        << (commentList({"title=A", "no separator"}, "v", 3) + le32(50)) << true
        << Map{{QStringLiteral("TITLE"), QStringLiteral("A")}};
}

void TestOggTagReader::commentParse()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, present);
    QFETCH(Map, expected);

    const auto result = OggVorbisComments::parseOGGVorbisComments(list);
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, expected);
}

void TestOggTagReader::commentReader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("present");
    QTest::addColumn<Map>("expected");

    const QByteArray id = oggPage(vorbisIdentification(44100));
    // Only the first comment packet is used; the second, with A=2, is ignored.
    QTest::newRow("first comment packet") << (id + oggPage(vorbisCommentPacket(commentList({"A=1"})))
                                              + oggPage(vorbisCommentPacket(commentList({"A=2"}))))
                                          << true << Map{{QStringLiteral("A"), QStringLiteral("1")}};
    // The 7-byte packet is only the header type byte and "vorbis". The reader treats it as an
    // empty map, even though parseOGGVorbisComments gives no result for fewer than 8 list bytes.
    QTest::newRow("packet of exactly 7 bytes") << (id + oggPage("\x03vorbis")) << true << Map();
    // A vendor length of 99 runs past the packet, so the list fails to parse. The checks in
    // commentReader show this is neither printed nor reported as an error.
    QTest::newRow("list that does not parse") << (id + oggPage(QByteArray("\x03vorbis") + le32(99) + le32(0)))
                                              << false << Map();
    // Bytes between pages are skipped until the next page starts.
    QTest::newRow("junk before the comment page")
        << (id + "junk" + oggPage(vorbisCommentPacket(commentList({"A=1"})))) << true
        << Map{{QStringLiteral("A"), QStringLiteral("1")}};
    QTest::newRow("no comment packet") << (id + oggPage("audio", 100)) << false << Map();
    // One missing byte at the end of the comment page means no comments, not a partial map.
    QTest::newRow("comment page cut off") << (id + oggPage(vorbisCommentPacket(commentList({"A=1"}))).chopped(1))
                                          << false << Map();
}

void TestOggTagReader::commentReader()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, present);
    QFETCH(Map, expected);

    const QString path = writeFile(m_dir->path(), QStringLiteral("comments.ogg"), file);
    ConsoleCapture console;
    const auto result = OggVorbisComments::extractOGGVorbisComments(path);
    // No row prints anything or sets error: finding no comments is not a failure.
    QCOMPARE(console.finish(), QStringList());
    QCOMPARE(result.error, QString());
    QCOMPARE(result.comments.has_value(), present);
    if (present)
        QCOMPARE(*result.comments, expected);
}

void TestOggTagReader::commentReaderFailures()
{
    // A missing file gives the open-failure message followed by the path, prints nothing, and
    // gives no cover either.
    const QString missing = QDir(m_dir->path()).filePath(QStringLiteral("missing.ogg"));
    {
        ConsoleCapture console;
        const auto result = OggVorbisComments::extractOGGVorbisComments(missing);
        QCOMPARE(result.error, QStringLiteral("无法打开OGG文件: ") + missing);
        QCOMPARE(console.finish(), QStringList());
        QVERIFY(!OggVorbisComments::extractOGGCover(missing).has_value());
    }
    // Two bytes are too short to begin an Ogg page. This message is both returned and printed with
    // the English prefix, unlike the missing-file case.
    const QString notOgg = writeFile(m_dir->path(), QStringLiteral("x.ogg"), "Og");
    {
        ConsoleCapture console;
        const auto result = OggVorbisComments::extractOGGVorbisComments(notOgg);
        QCOMPARE(result.error, QStringLiteral("不是有效的OGG文件"));
        QVERIFY(!OggVorbisComments::extractOGGCover(notOgg).has_value());
        QCOMPARE(console.finish(),
                 QStringList{QStringLiteral("Error during OGG Vorbis comment extraction: 不是有效的OGG文件")});
    }
    // The first page carries 5000 bytes, so a device that fails after 4096 bytes fails inside it,
    // before the comment page is reached.
    const QByteArray file = oggPage(QByteArray(5000, 'x')) + oggPage(vorbisCommentPacket(commentList({"A=1"})));
    FailingDevice forComments(file, 4096);
    // Each reader gets its own device, so the cover read starts at offset 0 and meets the same
    // failure.
    FailingDevice forCover(file, 4096);
    ConsoleCapture console;
    QCOMPARE(OggVorbisComments::extractOGGVorbisComments(forComments).error, QStringLiteral("Input/output error"));
    QVERIFY(!OggVorbisComments::extractOGGCover(forCover).has_value());
    // One line per failed call, in call order: the comment reader's first, then the cover
    // reader's.
    QCOMPARE(console.finish(),
             (QStringList{QStringLiteral("Error during OGG Vorbis comment extraction: Input/output error"),
                          QStringLiteral("提取OGG封面失败: Input/output error")}));
}

// Only the page on which the comment packet begins is read: the text comments there count, a
// picture comment running into the next page does not.
void TestOggTagReader::packetOverTwoPages()
{
    const QByteArray packet = vorbisCommentPacket(
        commentList({"TITLE=Split", "ARTIST=Both", pictureComment(pngImage(Qt::red, 200) + QByteArray(70000, 'z'))}));
    // 255 × 255 = 65025 bytes is the most one Ogg page's segment table can carry, so this check
    // proves the packet really needs a second page.
    QVERIFY(packet.size() > 255 * 255);
    // The first part gets granule position -1 because no packet ends on that page.
    const QByteArray file = oggPage(vorbisIdentification(44100), 0, 0)
        + oggPage(packet.left(255 * 255), -1, 1, true) + oggPage(packet.mid(255 * 255), 0, 2)
        + oggPage("audio", 44100, 3);
    const QString path = writeFile(m_dir->path(), QStringLiteral("split.ogg"), file);

    const auto comments = OggVorbisComments::extractOGGVorbisComments(path);
    QVERIFY(comments.comments.has_value());
    QCOMPARE(*comments.comments, (Map{{QStringLiteral("TITLE"), QStringLiteral("Split")},
                                      {QStringLiteral("ARTIST"), QStringLiteral("Both")}}));
    QVERIFY(!OggVorbisComments::extractOGGCover(path).has_value());
}

void TestOggTagReader::precedence_data()
{
    // A null QString means the item is left out; this is checked with isNull, so an empty string
    // would still add an item.
    QTest::addColumn<QString>("sourceTitle"); // null: no item
    QTest::addColumn<QString>("sourceDate");
    QTest::addColumn<QList<QByteArray>>("comments");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("track");
    QTest::addColumn<qint64>("year");

    const QString none;
    QTest::newRow("source gives nothing") << none << none
                                          << QList<QByteArray>{"TITLE=T", "TRACKNUMBER=2", "DATE=2004"} << "T" << 2ll
                                          << 2004ll;
    QTest::newRow("TITLE overrides the source") << "Source" << none << QList<QByteArray>{"Title=Comment"}
                                                << "Comment" << 0ll << 0ll;
    // A comment title is kept exactly as written, spaces included, while the source title in the
    // next row is trimmed.
    QTest::newRow("TITLE of spaces") << "Source" << none << QList<QByteArray>{"TITLE=   "} << "   " << 0ll << 0ll;
    QTest::newRow("source title trimmed") << " Source " << none << QList<QByteArray>{} << "Source" << 0ll << 0ll;
    QTest::newRow("no title: file name without its last extension") << none << none << QList<QByteArray>{} << "a.b"
                                                                      << 0ll << 0ll;
    QTest::newRow("track 07") << none << none << QList<QByteArray>{"TRACKNUMBER=07"} << "a.b" << 7ll << 0ll;
    QTest::newRow("track +3") << none << none << QList<QByteArray>{"TRACKNUMBER=+3"} << "a.b" << 3ll << 0ll;
    // A leading sign is accepted in both directions, so -1 is kept as it is rather than turned
    // into 0.
    QTest::newRow("track -1") << none << none << QList<QByteArray>{"TRACKNUMBER=-1"} << "a.b" << -1ll << 0ll;
    // The whole value must be a number: "3/12" gives 0, not 3.
    QTest::newRow("track 3/12") << none << none << QList<QByteArray>{"TRACKNUMBER=3/12"} << "a.b" << 0ll << 0ll;
    QTest::newRow("track empty") << none << none << QList<QByteArray>{"TRACKNUMBER="} << "a.b" << 0ll << 0ll;
    // DATE overrides the source year, and the leading year of a full date is used: 2019-05-01
    // gives 2019 over the source's 1999.
    QTest::newRow("DATE 2019-05-01") << none << "1999" << QList<QByteArray>{"DATE=2019-05-01"} << "a.b" << 0ll
                                     << 2019ll;
    // An empty DATE changes nothing, so the source's 1999 stays. YEAR is not consulted at all when
    // a DATE comment exists, even an empty one.
    QTest::newRow("empty DATE keeps the year, YEAR unused")
        << none << "1999" << QList<QByteArray>{"DATE=", "YEAR=2001"} << "a.b" << 0ll << 1999ll;
    QTest::newRow("YEAR without DATE") << none << none << QList<QByteArray>{"YEAR=1999"} << "a.b" << 0ll << 1999ll;
    // A non-empty DATE with no year clears the source year to 0 instead of keeping 1999.
    QTest::newRow("DATE without a year") << none << "1999" << QList<QByteArray>{"DATE=unknown"} << "a.b" << 0ll
                                         << 0ll;
    // The source's creation date yields its leading year: 2001-02-03 gives 2001.
    QTest::newRow("source creation date, no comments") << none << "2001-02-03" << QList<QByteArray>{} << "a.b" << 0ll
                                                       << 2001ll;
}

void TestOggTagReader::precedence()
{
    QFETCH(QString, sourceTitle);
    QFETCH(QString, sourceDate);
    QFETCH(QList<QByteArray>, comments);
    QFETCH(QString, title);
    QFETCH(qint64, track);
    QFETCH(qint64, year);

    QList<MetadataItem> items;
    if (!sourceTitle.isNull())
        items << item(MetadataCommonKey::title, sourceTitle);
    if (!sourceDate.isNull())
        items << item(MetadataCommonKey::creationDate, sourceDate);
    SourceReport report;
    // Duration is left at its default here; only the items are given.
    report.items = MetadataLoad<QList<MetadataItem>>::success(items);

    const Song song = read(stream(comments), report);
    QCOMPARE(song.title(), title);
    QCOMPARE(song.trackNumber(), track);
    QCOMPARE(song.year(), year);
    // No row sets these fields, so they show the scanner's fixed fallbacks.
    QCOMPARE(song.artist(), QStringLiteral("Unknown Artist"));
    QCOMPARE(song.album(), QStringLiteral("Unknown Album"));
    QCOMPARE(song.genre(), QStringLiteral("Unknown"));
}

void TestOggTagReader::duration_data()
{
    QTest::addColumn<double>("reported");
    // Without a positive granule position the page scan has no result, and the expected duration
    // is 0.0.
    QTest::addColumn<bool>("granules"); // whether the stream carries a positive granule position
    QTest::addColumn<double>("seconds");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A positive, finite duration from the source is kept as it is.
    QTest::newRow("source duration kept, no scan") << 245.3 << true << 245.3;
    // Zero, negative, NaN and infinite durations from the source are all rejected, and the scan's
    // 10.0 s (441000 / 44100) is used instead.
    QTest::newRow("0: the scan's") << 0.0 << true << 10.0;
    QTest::newRow("negative: the scan's") << -1.0 << true << 10.0;
    QTest::newRow("0 and no scan result") << 0.0 << false << 0.0;
    QTest::newRow("NaN: the scan's") << nan << true << 10.0;
    QTest::newRow("infinite: the scan's") << inf << true << 10.0;
    QTest::newRow("NaN and no scan result") << nan << false << 0.0;
}

void TestOggTagReader::duration()
{
    QFETCH(double, reported);
    QFETCH(bool, granules);
    QFETCH(double, seconds);

    SourceReport report;
    report.duration = MetadataLoad<double>::success(reported);
    QByteArray file = stream({});
    // The granule position sits 6 bytes into an Ogg page header, after "OggS", the version byte
    // and the header-type byte. The last page starts oggPage("audio").size() bytes before the end,
    // because page size does not depend on the granule or sequence values. Writing -1 there marks
    // the page as having no position.
    if (!granules) // the granule position of the last page, the only positive one
        file.replace(file.size() - oggPage("audio").size() + 6, 8, le64(-1));
    QCOMPARE(read(file, report).duration(), seconds);
}

void TestOggTagReader::coverSources_data()
{
    // The shared rows supply sourceArtwork, filePicture and colour; an invalid colour means the
    // default cover is expected.
    addCoverSourceRows();
}

void TestOggTagReader::coverSources()
{
    QFETCH(bool, sourceArtwork);
    QFETCH(bool, filePicture);
    QFETCH(QColor, colour);

    QList<QByteArray> comments{"ARTIST=Singer", "ALBUM=Record"};
    if (filePicture)
        comments << pictureComment(pngImage(Qt::blue));
    const Song song = read(stream(comments), reportWithArtwork(sourceArtwork));
    if (!colour.isValid()) {
        QCOMPARE(song.coverImagePath(), Song::defaultCover);
        return;
    }
    // The cover file name is built from the ARTIST and ALBUM comments joined by '_'.
    QCOMPARE(song.coverImagePath(), QStringLiteral("Singer_Record.jpg"));
    QVERIFY(similar(coverColour(coverFile(song.coverImagePath())), colour));
}

void TestOggTagReader::sourceFailuresArePrinted()
{
    const QString prefix = QStringLiteral("AVFoundation读取OGG失败 (this is often expected for OGG, will try manual parse): ");
    // The second item has no value, only an error text, which is printed when the items are read.
    const QList<MetadataItem> items{item(MetadataCommonKey::title, QStringLiteral("Source")),
                                    MetadataItem{MetadataCommonKey::artist, std::nullopt, {}, QStringLiteral("bad item")}};

    // A failed duration load skips the metadata list; the page scan gives the duration.
    SourceReport noDuration;
    // When the duration fails to load, only that one line is printed. The items are not used, so
    // the title falls back to "a.b" despite the Source item, and the page scan gives 10.0 s.
    noDuration.duration = MetadataLoad<double>::failure(QStringLiteral("no duration"));
    noDuration.items = MetadataLoad<QList<MetadataItem>>::success(items);
    QStringList printed;
    Song song = read(stream({}), noDuration, &printed);
    QCOMPARE(printed, QStringList{prefix + QStringLiteral("no duration")});
    QCOMPARE(song.title(), QStringLiteral("a.b"));
    QCOMPARE(song.duration(), 10.0);

    // A failed list keeps the loaded duration.
    SourceReport noList;
    noList.duration = MetadataLoad<double>::success(2.5);
    noList.items = MetadataLoad<QList<MetadataItem>>::failure(QStringLiteral("no list"));
    // The same list is reused, and the comparison shows it holds only this call's lines.
    song = read(stream({"TITLE=T"}), noList, &printed);
    QCOMPARE(printed, QStringList{prefix + QStringLiteral("no list")});
    QCOMPARE(song.title(), QStringLiteral("T"));
    QCOMPARE(song.duration(), 2.5);

    // An item whose value cannot be loaded is reported and passed over.
    SourceReport badItem;
    badItem.items = MetadataLoad<QList<MetadataItem>>::success(items);
    // The broken artist item is skipped after its error is printed, so the artist falls back to
    // the default while the source title still applies.
    song = read(stream({}), badItem, &printed);
    QCOMPARE(printed, QStringList{QStringLiteral("Error loading metadata item: bad item")});
    QCOMPARE(song.title(), QStringLiteral("Source"));
    QCOMPARE(song.artist(), QStringLiteral("Unknown Artist"));
}

void TestOggTagReader::notAnOggStream()
{
    SourceReport report;
    report.items = MetadataLoad<QList<MetadataItem>>::success({item(MetadataCommonKey::artist, QStringLiteral("S"))});
    QStringList printed;
    // The WAVE-style prefix means the file does not start with an Ogg page, so it is rejected
    // outright even though a valid stream follows. In the "junk before the comment page" row, by
    // contrast, the junk came after a valid first page.
    const Song song = read("RIFF....WAVEfmt " + stream({"TITLE=hidden"}), report, &printed);
    // The first line comes from the comment reader, the second from the scanner's manual-parse
    // step.
    QCOMPARE(printed, (QStringList{QStringLiteral("Error during OGG Vorbis comment extraction: 不是有效的OGG文件"),
                                   QStringLiteral("手动解析OGG Vorbis注释失败: 不是有效的OGG文件")}));
    // TITLE=hidden is never read, so the file-name fallback applies. The source's artist still
    // counts, no scan gives a duration, and the default cover is used.
    QCOMPARE(song.title(), QStringLiteral("a.b"));
    QCOMPARE(song.artist(), QStringLiteral("S"));
    QCOMPARE(song.duration(), 0.0);
    QCOMPARE(song.coverImagePath(), Song::defaultCover);
}

// The scan's per-file step with the system's metadata source on a file made by oggenc and
// vorbiscomment, its cover in a picture comment.
void TestOggTagReader::realFileThroughTheScan()
{
    // The last two arguments are 44100 and 0.25, which match the 0.25 s the duration check below
    // expects. The file has YEAR but no DATE, so the YEAR value is the one expected.
    const QString path = makeOgg(m_dir->path(), QStringLiteral("real.ogg"),
                                 {QStringLiteral("TITLE=Real Title"), QStringLiteral("ARTIST=Real Artist"),
                                  QStringLiteral("ALBUM=Real Album"), QStringLiteral("GENRE=Folk"),
                                  QStringLiteral("TRACKNUMBER=9"), QStringLiteral("YEAR=1998"),
                                  QString::fromLatin1(pictureComment(pngImage(Qt::green, 16)))},
                                 44100, 0.25);
    // An empty path means the file could not be made.
    QVERIFY(!path.isEmpty());
    MusicFileScanner scanner(MetadataSources::systemFactory());
    const auto song = scanner.extractMetadata(path);
    QVERIFY(song.has_value());
    QCOMPARE(song->title(), QStringLiteral("Real Title"));
    QCOMPARE(song->artist(), QStringLiteral("Real Artist"));
    QCOMPARE(song->album(), QStringLiteral("Real Album"));
    QCOMPARE(song->genre(), QStringLiteral("Folk"));
    QCOMPARE(song->trackNumber(), 9);
    QCOMPARE(song->year(), 1998);
    QVERIFY2(qAbs(song->duration() - 0.25) < 0.01, qPrintable(QString::number(song->duration())));
    // Spaces in the artist and album become '_': "Real Artist" and "Real Album" give
    // Real_Artist_Real_Album.jpg.
    QCOMPARE(song->coverImagePath(), QStringLiteral("Real_Artist_Real_Album.jpg"));
    QVERIFY(similar(coverColour(coverFile(song->coverImagePath())), Qt::green));
}

QTEST_MAIN(TestOggTagReader)
#include "tst_oggtagreader.moc"
