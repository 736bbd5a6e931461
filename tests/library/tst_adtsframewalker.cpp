// The raw ADTS reader: frame counting on real streams made by ffmpeg, streams cut short, and a
// file cut short by another program while it is being read.
#include "AdtsFrameWalker.h"
#include "AdtsMetadataSource.h"
#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace Fixtures;

namespace {

// A frame of `length` bytes (header included) at 44,100 Hz with one block of 1,024 samples.
QByteArray adtsFrame(int length, int rateIndex = 4, int channelConfiguration = 0)
{
    // Builds the seven-byte ADTS header without CRC; the rest of the frame stays zero. The 13-bit
    // length spreads over bytes 3 to 5. For 300, byte 3 gets 0, byte 4 gets 300 >> 3 = 37, and
    // byte 5 gets (300 & 7) << 5 = 0x80 plus 0x1F. 8191 is the largest length the field holds.
    QByteArray frame(length, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xF1);
    // The rate index goes in bits 2 to 5, and the top bit of the three-bit channel configuration
    // goes in bit 0. For configuration 7 that bit is 1, and byte 3 then gets 3 << 6.
    frame[2] = char(0x40 | (rateIndex << 2) | ((channelConfiguration >> 2) & 0x01));
    frame[3] = char(((channelConfiguration & 0x03) << 6) | ((length >> 11) & 0x03));
    frame[4] = char((length >> 3) & 0xFF);
    frame[5] = char(((length & 0x07) << 5) | 0x1F);
    // Together with the 0x1F above, buffer fullness is all ones, and the low two bits leave the
    // raw-block count at zero, which means one block per frame.
    frame[6] = char(0xFC);
    return frame;
}

std::optional<AdtsFrameWalker::Stream> walkBytes(const QByteArray &bytes)
{
    // QBuffer needs a non-const byte array, so the walker reads a copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return AdtsFrameWalker::walkFile(buffer);
}

QByteArray id3Header(int bodySize)
{
    // An ID3v2.3 header with no flags, then the body size as four 7-bit bytes, highest first: 20
    // is stored as 0, 0, 0, 20. The body is zeros.
    QByteArray tag("ID3\x03\x00\x00", 6);
    tag += char((bodySize >> 21) & 0x7F);
    tag += char((bodySize >> 14) & 0x7F);
    tag += char((bodySize >> 7) & 0x7F);
    tag += char(bodySize & 0x7F);
    return tag + QByteArray(bodySize, '\0');
}

} // namespace

class TestAdtsFrameWalker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frames_data();
    void frames();
    void channels_data();
    void channels();
    void realStream();
    void fileCutShortWhileRead();

private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAdtsFrameWalker::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestAdtsFrameWalker::frames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("frames"); // -1: no stream

    // 300 + 7 + 8191 = 8,498 bytes; the 7-byte frame is a header with no payload and still counts.
    const QByteArray three = adtsFrame(300) + adtsFrame(7) + adtsFrame(8191);
    QTest::addRow("three frames") << three << qint64(3);
    // Dropping one byte leaves the 8191-byte frame incomplete, so only the first two frames count.
    QTest::addRow("last frame cut short") << three.chopped(1) << qint64(2);
    QTest::addRow("junk after the frames") << three + QByteArray("junkjunk") << qint64(3);
    QTest::addRow("behind an ID3 tag") << id3Header(20) + three << qint64(3);
    // Only 5 of the 20 declared body bytes remain, so skipping the tag lands 15 bytes into the
    // first frame's zeros, and no stream is found.
    QTest::addRow("tag longer than the file") << id3Header(20).left(15) + three << qint64(-1);
    // 20 frames of 8,191 bytes each, 163,820 bytes in all.
    QTest::addRow("frames across read chunks") << adtsFrame(8191).repeated(20) << qint64(20);
    // The second frame has rate index 3, and the stream ends at that change.
    QTest::addRow("another rate ends the stream") << adtsFrame(100) + adtsFrame(100, 3) << qint64(1);
    // A length of 6 is shorter than the frame's own header.
    QTest::addRow("length below the header") << adtsFrame(100) + adtsFrame(6) << qint64(1);
    QTest::addRow("no sync") << QByteArray("not audio at all") << qint64(-1);
    QTest::addRow("empty") << QByteArray() << qint64(-1);
    // A header whose 300-byte frame is cut down to the header alone gives no complete frame.
    QTest::addRow("a header alone, its frame missing") << adtsFrame(300).left(7) << qint64(-1);
}

void TestAdtsFrameWalker::frames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, frames);
    const auto stream = walkBytes(bytes);
    // Rows with -1 expect no stream at all. The other rows check the count and that samples equal
    // frames * 1,024 at 44,100 Hz.
    if (frames < 0) {
        QVERIFY(!stream);
        return;
    }
    QVERIFY(stream);
    QCOMPARE(stream->frames, frames);
    QCOMPARE(stream->samples, frames * 1024);
    QCOMPARE(stream->sampleRate, 44100);
}

void TestAdtsFrameWalker::channels_data()
{
    QTest::addColumn<int>("configuration");
    QTest::addColumn<int>("channels");
    QTest::addRow("mono") << 1 << 1;
    QTest::addRow("stereo") << 2 << 2;
    QTest::addRow("5.1") << 6 << 6;
    // Configuration 7 stands for eight channels, and 0 leaves the count to the stream; the walker
    // reports that case as 0.
    QTest::addRow("7.1") << 7 << 8;
    QTest::addRow("described in the stream") << 0 << 0;
}

// The first frame's channel configuration, across the two header bytes that hold it.
void TestAdtsFrameWalker::channels()
{
    QFETCH(int, configuration);
    QFETCH(int, channels);
    // Two frames with the same configuration; the walk must count both.
    const auto stream = walkBytes(adtsFrame(300, 4, configuration) + adtsFrame(300, 4, configuration));
    QVERIFY(stream);
    QCOMPARE(stream->frames, qint64(2));
    QCOMPARE(stream->channels, channels);
}

void TestAdtsFrameWalker::realStream()
{
    const QString path = m_dir->path() + QStringLiteral("/tagged.aac");
    QString error;
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("Title");
    tags.artist = QStringLiteral("Artist");
    // One second of tagged audio from the fixtures; the duration may lie between 0.95 and 1.1
    // seconds.
    QVERIFY2(AudioFixtures::makeAudio(path, tags, 1.0, &error), qPrintable(error));
    const auto source = AdtsMetadataSource::open(OpenedAudioFile(path));
    QVERIFY(source);
    const double seconds = *source->loadDuration().value;
    QVERIFY2(seconds > 0.95 && seconds < 1.1, qPrintable(QString::number(seconds)));
    const auto items = *source->loadMetadata().value;
    // The title tag must come through as a common-key item holding its text.
    QVERIFY(std::any_of(items.begin(), items.end(), [](const MetadataItem &item) {
        return item.commonKey == MetadataCommonKey::title && std::get<QString>(item.value) == QLatin1String("Title");
    }));
}

// The file used to be mapped into memory: when another program cut it short during the walk,
// touching the pages past the new end raised SIGBUS and killed the app.
void TestAdtsFrameWalker::fileCutShortWhileRead()
{
    const QString seed = m_dir->path() + QStringLiteral("/seed.aac");
    QString error;
    QVERIFY2(AudioFixtures::makeAudio(seed, {}, 2.0, &error), qPrintable(error));
    const QByteArray stream = readFile(seed).repeated(64); // a few MB of frames
    const QString path = writeFile(m_dir->path(), QStringLiteral("changing.aac"), stream);

    std::atomic_bool stop{false};
    // Keeps cutting the file to 4,096 bytes and writing the whole stream back from offset 0 until
    // told to stop; the loop ends if a call fails.
    std::thread cutter([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        while (!stop.load()) {
            if (::ftruncate(fd, 4096) != 0 || ::pwrite(fd, stream.constData(), size_t(stream.size()), 0) < 0)
                break;
        }
        ::close(fd);
    });
    int opened = 0;
    // 400 opens race the cutter. Any open that succeeds must report a duration that is not
    // negative, and at least one open must succeed.
    for (int i = 0; i < 400; ++i) {
        if (const auto source = AdtsMetadataSource::open(OpenedAudioFile(path))) {
            ++opened;
            QVERIFY(*source->loadDuration().value >= 0);
        }
    }
    // The thread is stopped and joined before the last check, so it is finished before the test
    // function returns.
    stop = true;
    cutter.join();
    QVERIFY(opened > 0);
}

QTEST_MAIN(TestAdtsFrameWalker)
#include "tst_adtsframewalker.moc"
