// The Ogg page reader with its resynchronisation, the Vorbis sample rate and the duration scan,
// on byte-built pages and on files made by oggenc.
#include "OggPageReader.h"
#include "OggVorbisDuration.h"

#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace Fixtures;

namespace {

// Copies the stream because QBuffer needs a non-const byte array. Reads until the reader returns
// an empty optional. bodiesOnly switches to the reader that returns only each page's body.
QList<QByteArray> allPages(const QByteArray &stream, bool bodiesOnly = false)
{
    QByteArray bytes = stream;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    OggPageReader reader(device);
    QList<QByteArray> pages;
    while (const auto page = bodiesOnly ? reader.readOGGPagePayload() : reader.readOGGPage())
        pages << *page;
    return pages;
}

} // namespace

// Covers the page reader on hand-built streams, the Vorbis identification parse, and the duration
// scan on hand-built and encoded files.
class TestOggPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pageReader_data();
    void pageReader();
    void bodiesOnly();
    void bufferStaysBoundedWithoutCapturePattern();
    void readErrorIsReported();

    void sampleRate_data();
    void sampleRate();

    void duration_data();
    void duration();
    void durationOfRealFiles_data();
    void durationOfRealFiles();
    void durationMessages();

private:
    std::unique_ptr<TestEnvironment> m_env;
    // Shared by every test. The duration rows all write "duration.ogg" in it, each overwriting the
    // last.
    QTemporaryDir m_dir;
};

void TestOggPages::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    QVERIFY(m_dir.isValid());
}

void TestOggPages::pageReader_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("pages");

    const QByteArray a = oggPage("first", 1);
    const QByteArray b = oggPage(QByteArray(600, 'b'), 2); // three segments: 255, 255, 90
    // Segment count 0: the page is only its 27-byte header plus an empty lacing table.
    const QByteArray empty = oggPage(QByteArray(), 3);
    // 254 segments of 255 bytes plus one of 200 fills all 255 lacing values, the most the one-byte
    // count allows.
    const QByteArray full = oggPage(QByteArray(255 * 254 + 200, 'f'), 4);

    QTest::newRow("two pages") << (a + b) << QList<QByteArray>{a, b};
    // "Ogg" without the "S" inside the junk must not be taken as a page start.
    QTest::newRow("junk before and between pages") << ("junk" + a + "more junk Ogg" + b) << QList<QByteArray>{a, b};
    QTest::newRow("segment count 0: 27 bytes") << (empty + a) << QList<QByteArray>{empty, a};
    QTest::newRow("largest page") << (full + a) << QList<QByteArray>{full, a};
    // 4094 junk bytes put "Og" at the end of the first refill and "gS" at the start of the next.
    QTest::newRow("capture pattern across a refill") << (QByteArray(4094, 'x') + a) << QList<QByteArray>{a};
    // 12289 zero bytes cover several refills. The 5000 'O' bytes before b give the search many
    // near misses.
    QTest::newRow("capture pattern after a long stretch of junk")
        << (QByteArray(3 * 4096 + 1, '\0') + a + QByteArray(5000, 'O') + b) << QList<QByteArray>{a, b};
    // A page cut short at the end is dropped, not returned in part.
    QTest::newRow("last page cut off") << (a + b.chopped(1)) << QList<QByteArray>{a};
    // 20 bytes cut inside b's 27-byte header. 28 bytes keep the header and the first of its three
    // lacing values.
    QTest::newRow("header cut off") << (a + b.left(20)) << QList<QByteArray>{a};
    QTest::newRow("segment table cut off") << (a + b.left(28)) << QList<QByteArray>{a};
    // The lacing value becomes 32, so the first page claims 27 + 1 + 32 = 60 bytes. That takes its
    // one real byte plus the start of page a, so a is lost and the reader resynchronises on b.
    QTest::newRow("lying lacing value swallows the next page")
        << (oggPage("x", 1).replace(27, 1, "\x20") + a + b) << QList<QByteArray>{(oggPage("x", 1).replace(27, 1, "\x20") + a).left(27 + 1 + 32), b};
    QTest::newRow("no capture pattern") << QByteArray(10000, 'z') << QList<QByteArray>();
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>();
}

void TestOggPages::pageReader()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, pages);

    QCOMPARE(allPages(stream), pages);
}

void TestOggPages::bodiesOnly()
{
    // The junk between pages is skipped, and the empty third page gives an empty body rather than
    // ending the stream.
    const QByteArray stream = oggPage("one", 1) + "junk" + oggPage(QByteArray(300, 't'), 2) + oggPage("", 3);
    QCOMPARE(allPages(stream, true), (QList<QByteArray>{"one", QByteArray(300, 't'), QByteArray()}));
}

// A long stretch of bytes that belong to no page keeps only the last three bytes buffered.
void TestOggPages::bufferStaysBoundedWithoutCapturePattern()
{
    QByteArray bytes(1 << 20, 'O');
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    OggPageReader reader(device);
    QVERIFY(!reader.readOGGPage().has_value());
    QVERIFY(!reader.hasError());
    // Three bytes is the longest tail that could still begin an "OggS" split across two reads.
    QCOMPARE(reader.bufferedSize(), 3);
}

void TestOggPages::readErrorIsReported()
{
    const QByteArray stream = oggPage("one", 1) + oggPage(QByteArray(5000, 'x'), 2);
    // The first page fits within the first 4096 bytes. The 5000-byte second page runs past that
    // point.
    FailingDevice device(stream, 4096);
    OggPageReader reader(device);
    QCOMPARE(reader.readOGGPage(), std::optional<QByteArray>(oggPage("one", 1)));
    QVERIFY(!reader.readOGGPage().has_value());
    QVERIFY(reader.hasError());
    // The text comes from the failing device's error.
    QCOMPARE(reader.errorString(), QStringLiteral("Input/output error"));
}

void TestOggPages::sampleRate_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("present");
    QTest::addColumn<quint32>("rate");

    const QByteArray id = vorbisIdentification(44100);
    QTest::newRow("identification header") << id << true << quint32(44100);
    // The rate sits in bytes 12-15, after the packet type (1), "vorbis" (6), version (4) and
    // channels (1), so 16 bytes are enough and 15 are not.
    QTest::newRow("16 bytes") << id.left(16) << true << quint32(44100);
    QTest::newRow("15 bytes") << id.left(15) << false << quint32(0);
    QTest::newRow("largest rate") << vorbisIdentification(0xFFFFFFFF) << true << quint32(0xFFFFFFFF);
    // Type byte 3 marks a comment header. Only the identification packet gives a rate.
    QTest::newRow("comment packet type") << QByteArray(id).replace(0, 1, "\x03") << false << quint32(0);
    QTest::newRow("other codec") << (QByteArray("OpusHead") + QByteArray(11, '\1')) << false << quint32(0);
    // The magic is compared case-sensitively.
    QTest::newRow("magic misspelt") << QByteArray(id).replace(1, 6, "Vorbis") << false << quint32(0);
}

void TestOggPages::sampleRate()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, present);
    QFETCH(quint32, rate);

    const auto result = OggVorbisDuration::parseVorbisSampleRate(packet);
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, rate);
}

void TestOggPages::duration_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("seconds");

    const QByteArray id = oggPage(vorbisIdentification(44100), 0);
    const QByteArray comments = oggPage(vorbisCommentPacket(commentList({"TITLE=x"})), 0);
    // The last granule, 441000, divided by 44100 Hz gives 10 s.
    QTest::newRow("441000 at 44100 Hz") << (id + comments + oggPage("audio", 220500) + oggPage("audio", 441000))
                                        << true << 10.0;
    QTest::newRow("last positive granule, not the largest")
        << (id + oggPage("a", 441000) + oggPage("b", 88200) + oggPage("c", -1) + oggPage("d", 0)) << true << 2.0;
    QTest::newRow("last page cut off")
        << (id + oggPage("a", 88200) + oggPage(QByteArray(100, 'b'), 441000).chopped(1)) << true << 2.0;
    // Junk between pages is tolerated: 22050 / 44100 = 0.5 s.
    QTest::newRow("junk between pages") << (id + "garbage" + oggPage("a", 22050)) << true << 0.5;
    // The second identification header's 22050 is ignored, so 44100 / 44100 gives 1 s.
    QTest::newRow("first header rate used") << (id + oggPage(vorbisIdentification(22050), 0) + oggPage("a", 44100))
                                            << true << 1.0;
    QTest::newRow("no positive granule") << (id + oggPage("a", 0) + oggPage("b", -1)) << false << 0.0;
    // A rate of 0 gives no duration rather than dividing by zero.
    QTest::newRow("sample rate 0") << (oggPage(vorbisIdentification(0), 0) + oggPage("a", 44100)) << false << 0.0;
    // Read as a signed 32-bit value, 0x80000000 is negative and rejected.
    QTest::newRow("sample rate negative as signed")
        << (oggPage(vorbisIdentification(0x80000000), 0) + oggPage("a", 44100)) << false << 0.0;
    QTest::newRow("another codec") << (oggPage(QByteArray("OpusHead") + QByteArray(11, '\1'), 0)
                                       + oggPage("a", 48000))
                                   << false << 0.0;
    // Unlike junk between pages, junk at the start of the file gives no duration.
    QTest::newRow("pages after a non-Ogg start") << ("junk" + id + oggPage("a", 44100)) << false << 0.0;
    QTest::newRow("three bytes") << QByteArray("Ogg") << false << 0.0;
    QTest::newRow("capture pattern only") << QByteArray("OggS") << false << 0.0;
}

void TestOggPages::duration()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, present);
    QFETCH(double, seconds);

    const QString path = writeFile(m_dir.path(), QStringLiteral("duration.ogg"), file);
    const auto result = OggVorbisDuration::extractOGGDuration(path);
    QCOMPARE(result.has_value(), present);
    if (present)
        QCOMPARE(*result, seconds);
}

void TestOggPages::durationOfRealFiles_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("seconds");

    QTest::newRow("44100 Hz") << 44100 << 0.25;
    QTest::newRow("8000 Hz") << 8000 << 0.5;
}

// oggenc ends the stream on the exact sample count, so the scan gives the encoded length.
void TestOggPages::durationOfRealFiles()
{
    QFETCH(int, rate);
    QFETCH(double, seconds);

    // An empty path means the encoder could not make the file.
    const QString path = makeOgg(m_dir.path(), QStringLiteral("real-%1.ogg").arg(rate), {}, rate, seconds);
    QVERIFY(!path.isEmpty());
    const auto result = OggVorbisDuration::extractOGGDuration(path);
    QVERIFY(result.has_value());
    QCOMPARE(*result, seconds);
}

void TestOggPages::durationMessages()
{
    {
        ConsoleCapture console;
        // A missing file gives no duration and prints nothing.
        const QString missing = QDir(m_dir.path()).filePath(QStringLiteral("missing.ogg"));
        QVERIFY(!OggVorbisDuration::extractOGGDuration(missing).has_value());
        QCOMPARE(console.finish(), QStringList());
    }
    const QByteArray stream = oggPage(vorbisIdentification(44100), 0) + oggPage(QByteArray(8000, 'a'), 44100);
    FailingDevice device(stream, 4096);
    ConsoleCapture console;
    // A read error is printed once, with the device's error text.
    QVERIFY(!OggVorbisDuration::extractOGGDuration(device).has_value());
    QCOMPARE(console.finish(), QStringList{QStringLiteral("提取OGG时长失败: Input/output error")});
}

QTEST_GUILESS_MAIN(TestOggPages)
#include "tst_oggpages.moc"
