// The FLAC metadata-block walks, the PICTURE body and comment list parses, and the text rules
// under them, on byte-built fixtures and on files made by flac and metaflac.
#include "CommentText.h"
#include "FlacMetadataBlocks.h"
#include "FlacPictureBlock.h"
#include "VorbisCommentList.h"

#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Fixtures;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots in declaration order, and each slot with a matching _data slot
// runs once per row that slot adds. initTestCase runs first, so the temporary directory is checked
// before any row writes into it.
class TestFlacMetadataBlocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pictureBody_data();
    void pictureBody();

    void commentListParse_data();
    void commentListParse();

    void strictUtf8_data();
    void strictUtf8();
    void wholeNumber_data();
    void wholeNumber();
    void base64_data();
    void base64();

    void coverWalk_data();
    void coverWalk();
    void coverWalkMessages_data();
    void coverWalkMessages();
    void commentWalk_data();
    void commentWalk();
    void readErrorEndsWalks();

    void realFileWithPictureAndTags();

private:
    std::unique_ptr<TestEnvironment> m_env;
    // Shared by every file-based test. Rows reuse the same file names, so each row overwrites the
    // previous row's file.
    QTemporaryDir m_dir;
};

void TestFlacMetadataBlocks::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    // Every walk test writes its fixtures under this directory, so a failed creation stops the run
    // here instead of producing confusing per-row failures.
    QVERIFY(m_dir.isValid());
}

void TestFlacMetadataBlocks::pictureBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("picture");

    const QByteArray fixed32 = Picture{0, "", "", ""}.body(); // the 32 bytes of fixed fields
    // The 32 fixed bytes alone, with a data length of 0, must give no picture. The next rows show
    // that one more byte makes the same layout acceptable, so the parser needs at least 33 bytes
    // even when the picture is empty.
    QTest::newRow("32 bytes: none") << fixed32 << false << QByteArray();
    QTest::newRow("33 bytes, n=1: the last byte") << Picture{0, "", "", "X"}.body() << true << QByteArray("X");
    QTest::newRow("33 bytes, n=0: present and empty") << (fixed32 + 'Z') << true << QByteArray();
    // A data length of 0 gives a present, empty picture, and whatever follows the fixed fields is
    // not looked at.
    QTest::newRow("n=0 with trailing bytes") << (fixed32 + "trailing") << true << QByteArray();
    QTest::newRow("icon type and PNG accepted")
        << Picture{1, "image/png", "icon", "\x89PNG"}.body() << true << QByteArray("\x89PNG");
    QTest::newRow("bytes after the data ignored")
        << (Picture{3, "image/jpeg", "front", "JPEGDATA"}.body() + "junk") << true << QByteArray("JPEGDATA");
    // With a declared data length of 3 and only "ab" stored, the data would end one byte past the
    // body, so nothing is returned rather than a short picture.
    QTest::newRow("data length one past the body")
        << Picture{3, "image/jpeg", "", "ab", -1, -1, 3}.body() << false << QByteArray();
    // Each of the three length fields is set to its 32-bit maximum in turn. Every case must yield
    // no picture.
    QTest::newRow("mime length 4294967295")
        << Picture{3, "image/jpeg", "", "data", 0xFFFFFFFF}.body() << false << QByteArray();
    QTest::newRow("description length 4294967295")
        << Picture{3, "", "", "data", -1, 0xFFFFFFFF}.body() << false << QByteArray();
    QTest::newRow("data length 4294967295")
        << Picture{3, "", "", "data", -1, -1, 0xFFFFFFFF}.body() << false << QByteArray();
    // The body is 4+4+10+4+16+4+4 = 46 bytes. A mime length of 40 starting at offset 8 ends at 48,
    // leaving no room for the 4-byte description length.
    QTest::newRow("mime runs past the description length field")
        << Picture{3, "image/jpeg", "", "data", 40}.body() << false << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
}

void TestFlacMetadataBlocks::pictureBody()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, present);
    QFETCH(QByteArray, picture);

    // The optional tells an absent picture apart from a present one with zero bytes, as the n=0
    // rows need.
    const auto result = FlacPictureBlock::parseFLACPictureBlock(body);
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, picture);
}

using Map = VorbisCommentMap;

void TestFlacMetadataBlocks::commentListParse_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("present");
    QTest::addColumn<Map>("expected");

    // Only the key is upper-cased; the value keeps its case.
    QTest::newRow("key upper-cased") << commentList({"title=Song"}) << true << Map{{u"TITLE"_s, u"Song"_s}};
    QTest::newRow("first = separates") << commentList({"TITLE=a=b"}) << true << Map{{u"TITLE"_s, u"a=b"_s}};
    QTest::newRow("empty value") << commentList({"TITLE="}) << true << Map{{u"TITLE"_s, u""_s}};
    QTest::newRow("empty key") << commentList({"=x"}) << true << Map{{u""_s, u"x"_s}};
    QTest::newRow("no = skipped") << commentList({"NOSEPARATOR", "A=1"}) << true << Map{{u"A"_s, u"1"_s}};
    // Keys are compared after upper-casing, so the three spellings collide and the map keeps only
    // the last value.
    QTest::newRow("duplicate key: last wins")
        << commentList({"ARTIST=A", "artist=B", "Artist=C", "ALBUM=x"}) << true
        << Map{{u"ARTIST"_s, u"C"_s}, {u"ALBUM"_s, u"x"_s}};
    // Bad UTF-8 drops only that one entry. The parser still steps over it by its length and reads
    // the next entry.
    QTest::newRow("invalid UTF-8 skipped, next read")
        << commentList({"TITLE=\xC3\x28", "GENRE=Jazz"}) << true << Map{{u"GENRE"_s, u"Jazz"_s}};
    QTest::newRow("overlong encoding skipped") << commentList({"A=\xC0\xAF", "B=2"}) << true << Map{{u"B"_s, u"2"_s}};
    QTest::newRow("surrogate skipped") << commentList({"A=\xED\xA0\x80", "B=2"}) << true << Map{{u"B"_s, u"2"_s}};
    // The declared count is only an upper bound. Parsing stops at the end of the data without
    // failing, and a smaller count leaves later entries unread.
    QTest::newRow("count 5 with two present") << commentList({"A=1", "B=2"}, "v", 5) << true
                                              << Map{{u"A"_s, u"1"_s}, {u"B"_s, u"2"_s}};
    QTest::newRow("count below the comments present") << commentList({"A=1", "B=2"}, "v", 1) << true
                                                      << Map{{u"A"_s, u"1"_s}};
    // An entry length running past the data, or a length field cut short, ends the loop. The
    // entries read so far are kept and the result is still present.
    QTest::newRow("length runs past the list")
        << (commentList({"A=1"}, "v", 2) + le32(100) + "B=2") << true << Map{{u"A"_s, u"1"_s}};
    QTest::newRow("length 4294967295") << (commentList({"A=1"}, "v", 2) + le32(0xFFFFFFFF) + "B=2") << true
                                       << Map{{u"A"_s, u"1"_s}};
    QTest::newRow("length field cut off") << (commentList({"A=1"}, "v", 2) + "\x05\x00") << true
                                          << Map{{u"A"_s, u"1"_s}};
    // Zero vendor length plus zero count is 8 bytes and gives nothing. One vendor byte makes 9
    // bytes and an empty map, so more than 8 bytes are required.
    QTest::newRow("8 bytes: none") << commentList({}, "") << false << Map();
    QTest::newRow("9 bytes, count 0: empty map") << commentList({}, "v") << true << Map();
    // The list here is 4+6+4 = 14 bytes, so a vendor length of 20 fails the whole parse, unlike a
    // bad entry length, which only ends the list.
    QTest::newRow("vendor length past the list") << (le32(20) + "vendor" + le32(0)) << false << Map();
    QTest::newRow("vendor length 4294967295") << (le32(0xFFFFFFFF) + "vendor" + le32(0)) << false << Map();
    // In these three rows, an = that forms one character unit with a neighbouring mark is not a
    // separator. The entry splits at a later free-standing =, or is skipped as having none.
    QTest::newRow("= joined with a combining mark is no separator")
        << commentList({"KEY=\xCC\x81X=Y"}) << true << Map{{QString::fromUtf8("KEY=\xCC\x81X"), u"Y"_s}};
    QTest::newRow("= after a prepended sign is no separator")
        << commentList({"\xD8\x80=x", "\xF0\x91\x82\xBD=y", "B=2"}) << true << Map{{u"B"_s, u"2"_s}};
    QTest::newRow("= before a supplementary extending mark is no separator")
        << commentList({"a=\xF0\x9F\x8F\xBBx=y"}) << true << Map{{QStringLiteral("A=\U0001F3FBX"), u"y"_s}};
    // Upper-casing uses full case mapping, so one lower-case letter can become two capitals as in
    // the expected key. It also ignores the locale, so i always becomes I.
    QTest::newRow("upper-casing without locale")
        << commentList({"stra\xC3\x9F" "e=x", "title=i"}) << true << Map{{u"STRASSE"_s, u"x"_s}, {u"TITLE"_s, u"i"_s}};
    QTest::newRow("value kept as written") << commentList({"TITLE=  spaced  "}) << true
                                           << Map{{u"TITLE"_s, u"  spaced  "_s}};
}

void TestFlacMetadataBlocks::commentListParse()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, present);
    QFETCH(Map, expected);

    // The input is the block body alone, starting at the vendor length, with no FLAC block header.
    const auto result = VorbisCommentList::parseVorbisComments(list);
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, expected);
}

void TestFlacMetadataBlocks::strictUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("abc") << true << QStringLiteral("abc");
    QTest::newRow("two, three, four bytes") << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB5") << true
                                            << QStringLiteral("é中🎵");
    // A leading byte-order mark is decoded as a character, not stripped.
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBFX") << true << QStringLiteral("\uFEFFX");
    // An embedded NUL is decoded as a character, and the length-3 constructors keep it from ending
    // either string.
    QTest::newRow("NUL is a character") << QByteArray("a\0b", 3) << true << QString::fromUtf16(u"a\0b", 3);
    // Each malformed form below rejects the whole input rather than substituting replacement
    // characters.
    QTest::newRow("overlong two-byte") << QByteArray("\xC1\xBF") << false << QString();
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x9F\xBF") << false << QString();
    QTest::newRow("surrogate") << QByteArray("\xED\xBF\xBF") << false << QString();
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << QString();
    QTest::newRow("cut-off sequence") << QByteArray("ab\xE4\xB8") << false << QString();
    QTest::newRow("lone continuation") << QByteArray("\x80") << false << QString();
    QTest::newRow("0xFF") << QByteArray("\xFF") << false << QString();
}

void TestFlacMetadataBlocks::strictUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);

    const auto result = CommentText::decodeUtf8(bytes);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, text);
}

void TestFlacMetadataBlocks::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");

    // Accepted: one optional sign, ASCII digits only, leading zeros allowed, and the full qint64
    // range. Values outside that range are rejected, not clamped.
    QTest::newRow("leading zero") << "07" << true << qint64(7);
    QTest::newRow("plus") << "+3" << true << qint64(3);
    QTest::newRow("minus") << "-1" << true << qint64(-1);
    QTest::newRow("maximum") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("minimum") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("one past the maximum") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("one past the minimum") << "-9223372036854775809" << false << qint64(0);
    // A track-of-total form such as 3/12 is not a whole number, so callers get no value from it.
    QTest::newRow("track of total") << "3/12" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("leading blank") << " 7" << false << qint64(0);
    QTest::newRow("trailing blank") << "7 " << false << qint64(0);
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0663") << false << qint64(0);
    QTest::newRow("two signs") << "+-1" << false << qint64(0);
}

void TestFlacMetadataBlocks::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);

    const auto result = CommentText::parseWholeNumber(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

void TestFlacMetadataBlocks::base64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");

    // Decoding uses the standard alphabet, and padding must bring the length to a multiple of 4.
    // Pads may appear only at the end, at most two. An empty string is valid and gives empty
    // bytes.
    QTest::newRow("no padding needed") << "AAEC" << true << QByteArray("\x00\x01\x02", 3);
    QTest::newRow("one pad") << "TWE=" << true << QByteArray("Ma");
    QTest::newRow("two pads") << "TQ==" << true << QByteArray("M");
    QTest::newRow("plus and slash") << "+/+/" << true << QByteArray::fromBase64("+/+/");
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("missing padding") << "TQ" << false << QByteArray();
    // Any whitespace, even a trailing line break, rejects the text.
    QTest::newRow("line break") << "TWE=\n" << false << QByteArray();
    QTest::newRow("inner line break") << "TW\nE" << false << QByteArray();
    QTest::newRow("pad in the middle") << "TQ==TWE=" << false << QByteArray();
    QTest::newRow("three pads") << "T===" << false << QByteArray();
    QTest::newRow("url alphabet") << "-_-_" << false << QByteArray();
    QTest::newRow("blank") << "TW E" << false << QByteArray();
}

void TestFlacMetadataBlocks::base64()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);

    const auto result = CommentText::decodeBase64(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, bytes);
}

void TestFlacMetadataBlocks::coverWalk_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("picture");

    // Most rows start with a 34-byte STREAMINFO block that is not the last block, so the walk must
    // read past it.
    const QByteArray streamInfo = flacBlock(kStreamInfo, QByteArray(34, '\x11'));
    const QByteArray good = Picture{3, "image/png", "", "GOOD"}.body();
    // Declares 1000 data bytes but holds 3, so this picture body fails to parse while its block
    // header stays well formed.
    const QByteArray lying = Picture{3, "image/png", "", "BAD", -1, -1, 1000}.body();

    // A damaged picture that is not on the last block does not end the walk. The walk moves on by
    // the header length and finds the next picture.
    QTest::newRow("first damaged, second valid")
        << flacFile({streamInfo, flacBlock(kPicture, lying), flacBlock(kPicture, good, true)}) << true
        << QByteArray("GOOD");
    QTest::newRow("valid picture on the last block")
        << flacFile({streamInfo, flacBlock(kPicture, good, true)}) << true << QByteArray("GOOD");
    // The walk returns the first picture that parses and does not look further.
    QTest::newRow("first of two valid pictures wins")
        << flacFile({flacBlock(kPicture, Picture{3, "", "", "ONE"}.body()), flacBlock(kPicture, good, true)})
        << true << QByteArray("ONE");
    // A last flag on the first block ends the walk, so a valid picture stored after it is never
    // read.
    QTest::newRow("nothing read after the last block")
        << flacFile({flacBlock(kStreamInfo, QByteArray(34, 0), true), flacBlock(kPicture, good, true)}) << false
        << QByteArray();
    // A damaged picture on the last block gives no result. The block after it lies past the end of
    // the metadata.
    QTest::newRow("damaged picture on the last block")
        << flacFile({flacBlock(kPicture, lying, true), flacBlock(kPicture, good, true)}) << false << QByteArray();
    // Cutting one byte makes the picture data run past the file, so no picture is returned.
    QTest::newRow("picture body cut by the end of the file")
        << flacFile({streamInfo, flacBlock(kPicture, good, true).chopped(1)}) << false << QByteArray();
    // The header claims 5000 bytes but the file is shorter. The picture still parses from the
    // bytes that can be read, because its own data length fits inside them.
    QTest::newRow("picture body longer than the file, data within")
        << flacFile({flacBlock(kPicture, good, true, 5000)}) << true << QByteArray("GOOD");
    // The padding block claims the largest 24-bit length, so skipping it runs past the end of the
    // file. The walk ends with no picture.
    QTest::newRow("skipped length past the end") << flacFile({flacBlock(kPadding, "", false, 0xFFFFFF)}) << false
                                                 << QByteArray();
    QTest::newRow("header cut off") << (flacFile({streamInfo}) + "\x06\x00") << false << QByteArray();
    // Without a last flag, reaching the end of the file ends the walk quietly.
    QTest::newRow("no last flag, ends at the end of the file")
        << flacFile({streamInfo, flacBlock(kPadding, QByteArray(10, 0))}) << false << QByteArray();
    QTest::newRow("marker only") << QByteArray("fLaC") << false << QByteArray();
}

void TestFlacMetadataBlocks::coverWalk()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, present);
    QFETCH(QByteArray, picture);

    const QString path = writeFile(m_dir.path(), QStringLiteral("cover.flac"), file);
    ConsoleCapture console;
    const auto result = FlacMetadataBlocks::extractFLACCover(path);
    // None of these cases may print anything. The next test shows that only a bad marker or an
    // open failure produces a line.
    QCOMPARE(console.finish(), QStringList());
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, picture);
}

void TestFlacMetadataBlocks::coverWalkMessages_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("line");

    const QByteArray picture = flacBlock(kPicture, Picture{3, "", "", "P"}.body(), true);
    // A file too short to hold the marker gets the same message as a wrong marker.
    QTest::newRow("three bytes") << QByteArray("fLa") << true << QStringLiteral("不是有效的FLAC文件");
    // With a wrong marker, the valid picture that follows is never looked at.
    QTest::newRow("wrong marker, picture after") << (QByteArray("OggS") + picture) << true
                                                 << QStringLiteral("不是有效的FLAC文件");
    QTest::newRow("missing file") << QByteArray() << false << QStringLiteral("无法打开FLAC文件: ");
}

void TestFlacMetadataBlocks::coverWalkMessages()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, exists);
    QFETCH(QString, line);

    // Defaults to a file that is never created. When a fixture exists this path is replaced;
    // otherwise the expected message ends with this path.
    QString path = QDir(m_dir.path()).filePath(QStringLiteral("missing.flac"));
    if (exists)
        path = writeFile(m_dir.path(), QStringLiteral("notflac.flac"), file);
    else
        line += path;
    ConsoleCapture console;
    QVERIFY(!FlacMetadataBlocks::extractFLACCover(path).has_value());
    QCOMPARE(console.finish(), QStringList{line});
}

void TestFlacMetadataBlocks::commentWalk_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("present");
    QTest::addColumn<Map>("expected");

    const QByteArray streamInfo = flacBlock(kStreamInfo, QByteArray(34, '\x11'));
    const QByteArray first = flacBlock(kVorbisComment, commentList({"TITLE=First"}));
    const QByteArray second = flacBlock(kVorbisComment, commentList({"TITLE=Second"}), true);
    // The vendor length of 99 runs past this block's 14 bytes, so the list fails as a whole.
    const QByteArray broken = flacBlock(kVorbisComment, le32(99) + "vendor" + le32(0));

    // Only the first comment block is parsed, and the later one is ignored even though it is
    // valid.
    QTest::newRow("only the first comment block") << flacFile({streamInfo, first, second}) << true
                                                  << Map{{u"TITLE"_s, u"First"_s}};
    // A failing first comment block ends the walk with no result, and the second block is not
    // tried.
    QTest::newRow("damaged first block ends the walk") << flacFile({streamInfo, broken, second}) << false
                                                       << Map();
    QTest::newRow("comment block after the last block")
        << flacFile({flacBlock(kStreamInfo, QByteArray(34, 0), true), second}) << false << Map();
    // A picture block with over 300 bytes of body is skipped by its length to reach the comments.
    QTest::newRow("comments after a picture")
        << flacFile({flacBlock(kPicture, Picture{3, "", "", QByteArray(300, 'p')}.body()), second}) << true
        << Map{{u"TITLE"_s, u"Second"_s}};
    // Unlike the cover walk, this walk does not check the marker: the 4 bytes are skipped and the
    // block is still read.
    QTest::newRow("marker not tested") << (QByteArray("XXXX") + second) << true << Map{{u"TITLE"_s, u"Second"_s}};
    // Cutting 2 bytes breaks the second entry, so only the first survives, as with a cut list in
    // commentListParse.
    QTest::newRow("list cut by the end of the file")
        << flacFile({flacBlock(kVorbisComment, commentList({"A=1", "B=2"})).chopped(2)}) << true
        << Map{{u"A"_s, u"1"_s}};
    QTest::newRow("no comment block") << flacFile({flacBlock(kStreamInfo, QByteArray(34, 0), true)}) << false
                                      << Map();
    // A file too short for the marker gives no result, and the console check below shows that it
    // prints nothing.
    QTest::newRow("three bytes") << QByteArray("fLa") << false << Map();
}

void TestFlacMetadataBlocks::commentWalk()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, present);
    QFETCH(Map, expected);

    const QString path = writeFile(m_dir.path(), QStringLiteral("comments.flac"), file);
    ConsoleCapture console;
    const auto result = FlacMetadataBlocks::readFLACVorbisComments(path);
    QCOMPARE(console.finish(), QStringList());
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, expected);
}

// A failing read is taken as the end of the file: no crash, none.
void TestFlacMetadataBlocks::readErrorEndsWalks()
{
    const QByteArray file = flacFile({flacBlock(kStreamInfo, QByteArray(34, 0)),
                                      flacBlock(kVorbisComment, commentList({"A=1"})),
                                      flacBlock(kPicture, Picture{3, "", "", "P"}.body(), true)});
    // The byte counts are 4 for the marker, 34+4 for the STREAMINFO block and 4 for the comment
    // block header. The read failure therefore comes while the cover walk is passing the comment
    // body, before the picture.
    FailingDevice forCover(file, 4 + 38 + 4);
    QVERIFY(!FlacMetadataBlocks::extractFLACCover(forCover).has_value());
    // Three more bytes put the failure inside the comment block's vendor length field, so even the
    // first field of the list cannot be read.
    FailingDevice forComments(file, 4 + 38 + 4 + 3);
    QVERIFY(!FlacMetadataBlocks::readFLACVorbisComments(forComments).has_value());
}

// metaflac writes STREAMINFO, SEEKTABLE, VORBIS_COMMENT, PICTURE and PADDING blocks.
void TestFlacMetadataBlocks::realFileWithPictureAndTags()
{
    const QByteArray png = pngImage(Qt::red);
    const QString picturePath = writeFile(m_dir.path(), QStringLiteral("cover.png"), png);
    // The tags repeat ARTIST in two spellings and write title in lower case, so the checks below
    // cover last-wins, upper-casing and non-ASCII text through a real file.
    const QString path = makeFlac(m_dir.path(), QStringLiteral("real.flac"),
                                  {QStringLiteral("title=Réal Song"), QStringLiteral("ARTIST=First"),
                                   QStringLiteral("Artist=Second"), QStringLiteral("TRACKNUMBER=07")},
                                  picturePath);
    QVERIFY(!path.isEmpty());

    const auto picture = FlacMetadataBlocks::extractFLACCover(path);
    QVERIFY(picture.has_value());
    // The cover must come back byte for byte as the PNG written to disk.
    QCOMPARE(*picture, png);

    const auto comments = FlacMetadataBlocks::readFLACVorbisComments(path);
    QVERIFY(comments.has_value());
    QCOMPARE(comments->value(QStringLiteral("TITLE")), QStringLiteral("Réal Song"));
    QCOMPARE(comments->value(QStringLiteral("ARTIST")), QStringLiteral("Second"));
    // TRACKNUMBER is returned as written, leading zero included. Turning it into a number is left
    // to CommentText::parseWholeNumber.
    QCOMPARE(comments->value(QStringLiteral("TRACKNUMBER")), QStringLiteral("07"));

    const QString untagged = makeFlac(m_dir.path(), QStringLiteral("plain.flac"), {});
    // A file made with no picture must give no cover.
    QVERIFY(!FlacMetadataBlocks::extractFLACCover(untagged).has_value());
    const auto none = FlacMetadataBlocks::readFLACVorbisComments(untagged);
    // flac writes a comment block with only its vendor text: an empty map.
    QVERIFY(none.has_value());
    QVERIFY(none->isEmpty());
}

// Builds main with a QCoreApplication and no GUI, which is enough for these file and byte tests.
QTEST_GUILESS_MAIN(TestFlacMetadataBlocks)
#include "tst_flacmetadatablocks.moc"
