// The length the scan gives an MP3, on files from real encoders: counted from the frames where the
// rate varies and no Xing, Info or VBRI frame gives it, TagLib's otherwise; and what that decision
// reads of a file.
#include "AudioFixtures.h"
#include "MpegFrameWalker.h"
#include "TagLibMetadataSource.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtEndian>

#include <memory>

using AudioFixtures::NoiseMp3;

namespace {

// What is done to an encoder's file before it is read.
enum class Change {
    none,
    id3v2InFront,      // a tag of 5,000 bytes before the first frame
    coverTagInFront,   // a tag of 100,000 bytes, as a cover makes it, before the first frame
    id3v1After,        // "TAG" and its 125 bytes after the last frame
    apeTagAfter,       // an APEv2 tag with one item after the last frame
    junkAfter,         // 20,000 bytes that hold no frame
    junkWithin,        // 3,000 such bytes put into the middle of a frame halfway through
    lastFrameCut,      // the file ends 100 bytes early
    headerFrameEmpty,  // the Xing or Info frame names neither a frame count nor a size
    zerosAfter,        // 4,096 bytes of zeros after the last frame, as some tools pad a file
    apeCoverAfter,     // an APEv2 tag holding a 200,000-byte cover after the last frame
    cutTo60Percent,    // a download broken off: the file's first 60 %
    cutToHalf,
    joined,            // a second song's file straight after the first, as `cat` joins them
    joinedBehindTag,   // the second song behind an ID3v2 tag of its own, as tagged songs are joined
    headerFrameAbsurd, // the Xing or Info frame claims one frame of 4 GiB
};

QByteArray junk(int size)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += "these bytes are not audio; ";
    return bytes.left(size);
}

// An APEv2 tag with a title, and with a binary cover item of `coverSize` bytes when asked.
QByteArray apeTag(int coverSize = 0)
{
    const auto item = [](const QByteArray &key, const QByteArray &value, quint32 flags) {
        QByteArray bytes(8, '\0');
        qToLittleEndian<quint32>(quint32(value.size()), bytes.data());
        qToLittleEndian<quint32>(flags, bytes.data() + 4);
        return bytes + key + '\0' + value;
    };
    QByteArray items = item("Title", "Noise", 0);
    if (coverSize > 0) {
        // Bytes of every value, as compressed picture data holds them; a fixed sequence, so that
        // the file is the same at every run.
        QByteArray cover("cover.jpg");
        cover += '\0';
        quint32 state = 7;
        while (cover.size() < coverSize) {
            state = state * 1664525u + 1013904223u;
            cover += char(state >> 24);
        }
        items += item("Cover Art (Front)", cover, 1u << 1); // binary
    }
    QByteArray footer("APETAGEX");
    footer += QByteArray(24, '\0');
    qToLittleEndian<quint32>(2000, footer.data() + 8);
    qToLittleEndian<quint32>(quint32(items.size() + 32), footer.data() + 12);
    qToLittleEndian<quint32>(coverSize > 0 ? 2 : 1, footer.data() + 16);
    return items + footer;
}

// An ID3v2.3 tag whose body is `size` bytes of padding.
QByteArray id3v2Tag(int size)
{
    QByteArray header("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        header += char((size >> shift) & 0x7f); // syncsafe
    return header + QByteArray(size, '\0');
}

// Where the tag of the Xing or Info frame lies in the bytes, or -1.
qsizetype headerFrameTag(const QByteArray &bytes)
{
    const qsizetype xing = bytes.indexOf("Xing");
    return xing >= 0 ? xing : bytes.indexOf("Info");
}

QByteArray changed(QByteArray bytes, Change change, const QByteArray &second)
{
    switch (change) {
    case Change::none:
        return bytes;
    case Change::id3v2InFront:
        return id3v2Tag(4990) + bytes;
    case Change::coverTagInFront:
        return id3v2Tag(99990) + bytes;
    case Change::id3v1After:
        return bytes + "TAG" + QByteArray("Noise").leftJustified(125, '\0');
    case Change::apeTagAfter:
        return bytes + apeTag();
    case Change::junkAfter:
        return bytes + junk(20000);
    case Change::junkWithin:
        return bytes.insert(bytes.size() / 2, junk(3000));
    case Change::lastFrameCut:
        bytes.chop(100);
        return bytes;
    case Change::headerFrameEmpty: {
        const qsizetype at = headerFrameTag(bytes);
        if (at >= 0)
            bytes[at + 7] = '\0';
        return bytes;
    }
    case Change::headerFrameAbsurd: {
        const qsizetype at = headerFrameTag(bytes);
        if (at >= 0) {
            qToBigEndian<quint32>(1, bytes.data() + at + 8);
            qToBigEndian<quint32>(0xFFFFFFFF, bytes.data() + at + 12);
        }
        return bytes;
    }
    case Change::zerosAfter:
        return bytes + QByteArray(4096, '\0');
    case Change::apeCoverAfter:
        return bytes + apeTag(200000);
    case Change::cutTo60Percent:
        return bytes.left(bytes.size() * 6 / 10);
    case Change::cutToHalf:
        return bytes.left(bytes.size() / 2);
    case Change::joined:
        return bytes + second;
    case Change::joinedBehindTag:
        return bytes + id3v2Tag(4990) + second;
    }
    return bytes;
}

// The first frame header in the bytes.
std::optional<MpegFrameWalker::FrameHeader> firstFrame(const QByteArray &bytes)
{
    for (qsizetype at = 0; at + MpegFrameWalker::headerSize <= bytes.size(); ++at) {
        if (const auto header = MpegFrameWalker::parseHeader(reinterpret_cast<const uchar *>(bytes.constData()) + at))
            return header;
    }
    return std::nullopt;
}

using AudioFixtures::readFile;

// A buffer that counts the bytes read from it.
class CountingBuffer : public QBuffer
{
public:
    explicit CountingBuffer(const QByteArray &bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        bytesRead += qMax<qint64>(got, 0);
        return got;
    }
};

} // namespace

class TestMp3Length : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lengthIsTheFramesTime_data();
    void lengthIsTheFramesTime();
    void decisionReadsLittleOfAFileThatNeedsNoCount_data();
    void decisionReadsLittleOfAFileThatNeedsNoCount();
    void noMpegAudioHasNoCount_data();
    void noMpegAudioHasNoCount();

private:
    QString noise(const QString &name, const NoiseMp3 &made);

    std::unique_ptr<TestEnvironment> m_environment;
};

void TestMp3Length::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
}

QString TestMp3Length::noise(const QString &name, const NoiseMp3 &made)
{
    const QString path = m_environment->root() + QStringLiteral("/made/") + name + QStringLiteral(".mp3");
    QString error;
    if (!QFile::exists(path) && !AudioFixtures::makeNoiseMp3(path, made, &error))
        qWarning().noquote() << error;
    return path;
}

void TestMp3Length::lengthIsTheFramesTime_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("second"); // the song joined on, if any
    QTest::addColumn<bool>("counted"); // false: the length is TagLib's, and the frames are not walked

    const QString loud = noise(QStringLiteral("loud"), {});
    // The encoder's lowest rate for 2.5 s: the first 64 frames and more keep one rate.
    const QString quiet = noise(QStringLiteral("quiet"), {.seconds = 3.0, .quietSeconds = 2.5});
    QString lamemp3enc = m_environment->root() + QStringLiteral("/made/lamemp3enc.mp3");
    QString error;
    if (!AudioFixtures::makeLamemp3encMp3(lamemp3enc, 200, &error))
        qWarning().noquote() << error;
    const QString lameTagged = m_environment->root() + QStringLiteral("/made/lame-tagged.mp3");
    if (!QFile::exists(lameTagged) && !AudioFixtures::makeLameMp3(lameTagged, 3.0, true, &error))
        qWarning().noquote() << error;
    const QString xing = noise(QStringLiteral("xing"), {.headerFrame = true});
    const QString info = noise(QStringLiteral("info"), {.varyingRate = false, .headerFrame = true});
    const auto row = [](const char *name, const QString &path, Change change, bool counted, const QString &second = {}) {
        QTest::newRow(name) << path << int(change) << second << counted;
    };
    row("varying rate, loud start", loud, Change::none, true);
    row("varying rate, quiet start", quiet, Change::none, true);
    row("varying rate, GStreamer's lamemp3enc", lamemp3enc, Change::none, true);
    row("MPEG-2, 22,050 Hz", noise(QStringLiteral("mpeg2"), {.sampleRate = 22050}), Change::none, true);
    row("MPEG-2, 16,000 Hz, quiet start", noise(QStringLiteral("mpeg2-quiet"), {.sampleRate = 16000, .quietSeconds = 2.0}),
        Change::none, true);
    row("MPEG-2.5, 11,025 Hz", noise(QStringLiteral("mpeg25"), {.sampleRate = 11025}), Change::none, true);
    row("MPEG-2.5, 8,000 Hz", noise(QStringLiteral("mpeg25-8k"), {.sampleRate = 8000}), Change::none, true);
    row("constant rate, no header frame", noise(QStringLiteral("cbr"), {.varyingRate = false}), Change::none, false);
    row("varying rate, Xing frame", xing, Change::none, false);
    row("constant rate, Info frame", info, Change::none, false);
    row("varying rate, Xing frame naming no count", xing, Change::headerFrameEmpty, true);
    row("constant rate, Info frame naming no count", info, Change::headerFrameEmpty, false);
    row("varying rate, ID3v2 tag in front", loud, Change::id3v2InFront, true);
    row("varying rate, ID3v2 tag with a cover in front", loud, Change::coverTagInFront, true);
    row("Xing frame, ID3v2 tag with a cover in front", xing, Change::coverTagInFront, false);
    row("constant rate, ID3v2 tag with a cover in front", noise(QStringLiteral("cbr"), {.varyingRate = false}),
        Change::coverTagInFront, false);
    row("varying rate, ID3v1 tag after", loud, Change::id3v1After, true);
    row("varying rate, APE tag after", loud, Change::apeTagAfter, true);
    row("varying rate, junk after", loud, Change::junkAfter, true);
    row("varying rate, junk within", loud, Change::junkWithin, true);
    row("varying rate, last frame cut", loud, Change::lastFrameCut, true);
    row("quiet start, last frame cut", quiet, Change::lastFrameCut, true);

    // A header frame whose file ends where it says keeps TagLib's length, whatever follows the audio.
    row("Xing frame, ID3v1 tag after", xing, Change::id3v1After, false);
    row("Xing frame, APE tag with a cover after", xing, Change::apeCoverAfter, false);
    row("Xing frame, zeros after", xing, Change::zerosAfter, false);
    row("lame, a cover in front and an ID3v1 tag after", lameTagged, Change::none, false);
    // One that no longer describes the file does not.
    row("Xing frame, cut to 60 %", xing, Change::cutTo60Percent, true);
    row("Info frame, cut to half", info, Change::cutToHalf, true);
    row("Xing frame claiming one frame of 4 GiB", xing, Change::headerFrameAbsurd, true);
    const QString xingShorter = noise(QStringLiteral("xing-shorter"), {.seconds = 3.0, .headerFrame = true});
    row("Xing frames, two songs joined", xing, Change::joined, true, xingShorter);
    row("Xing frames, the second song behind an ID3v2 tag", xing, Change::joinedBehindTag, true, xingShorter);
    row("Info frames, two songs joined", info, Change::joined, true,
        noise(QStringLiteral("info-shorter"), {.seconds = 3.0, .varyingRate = false, .headerFrame = true}));
    row("lame, two tagged songs joined", lameTagged, Change::joined, true, lameTagged);
    row("no header frames, 44,100 and 48,000 Hz joined", loud, Change::joined, true,
        noise(QStringLiteral("loud-48k"), {.seconds = 3.0, .sampleRate = 48000}));
    row("Xing frames, 48,000 and 22,050 Hz joined", noise(QStringLiteral("xing-48k"), {.sampleRate = 48000, .headerFrame = true}),
        Change::joined, true, noise(QStringLiteral("xing-22k"), {.seconds = 3.0, .sampleRate = 22050, .headerFrame = true}));
}

void TestMp3Length::lengthIsTheFramesTime()
{
    QFETCH(QString, encoded);
    QFETCH(int, change);
    QFETCH(QString, second);
    QFETCH(bool, counted);
    const QByteArray bytes = changed(readFile(encoded), Change(change), second.isEmpty() ? QByteArray() : readFile(second));
    const QString path = m_environment->root() + QStringLiteral("/changed/") + QFileInfo(encoded).completeBaseName()
                         + QString::number(change) + QStringLiteral(".mp3");
    QVERIFY(AudioFixtures::writeFile(path, bytes));

    // The scan's reader of mp3 files.
    const auto source = TagLibMetadataSource::open(OpenedAudioFile(path));
    QVERIFY(source);
    const MetadataLoad<double> length = source->loadDuration();
    QVERIFY2(length.ok(), qPrintable(length.error));

    // Within a frame of the frames ffmpeg reads from the encoder's file; where the file was cut or
    // joined, within a frame a song of what all its frames decode to (ffmpeg decodes the header
    // frame of a song joined on, or drops it).
    QString error;
    const auto first = firstFrame(readFile(encoded));
    QVERIFY(first);
    double frameTime = double(first->samples) / first->sampleRate;
    double expected = 0;
    int songs = 1;
    if (Change(change) == Change::cutTo60Percent || Change(change) == Change::cutToHalf || !second.isEmpty()) {
        if (!second.isEmpty()) {
            const auto next = firstFrame(readFile(second));
            QVERIFY(next);
            frameTime = qMax(frameTime, double(next->samples) / next->sampleRate);
            songs = 2;
        }
        expected = AudioFixtures::mp3DecodedSeconds(path, &error);
        QVERIFY2(expected > 0, qPrintable(error));
    } else {
        const qint64 frames = AudioFixtures::mp3AudioFrames(encoded, &error);
        QVERIFY2(frames > 0, qPrintable(error));
        expected = double(frames) * frameTime;
    }
    // TagLib gives whole milliseconds.
    QVERIFY2(qAbs(*length.value - expected) <= songs * frameTime + 0.001,
             qPrintable(QStringLiteral("%1 s for %2 s").arg(*length.value).arg(expected)));

    // The player's count, from the bytes in memory, gives the same length, and only where it is needed.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto inMemory = MpegFrameWalker::countedLength(buffer);
    QCOMPARE(inMemory.has_value(), counted);
    if (counted)
        QCOMPARE(*inMemory, *length.value);
}

void TestMp3Length::decisionReadsLittleOfAFileThatNeedsNoCount_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<qint64>("mostRead"); // beyond one read of the file, for a count

    // A minute each: the decision looks at a few places, a count reads the frames once.
    const NoiseMp3 minute{.seconds = 60.0};
    QTest::newRow("constant rate, no header frame")
        << noise(QStringLiteral("cbr-minute"), {.seconds = 60.0, .varyingRate = false}) << false << qint64(64 * 1024);
    QTest::newRow("Xing frame") << noise(QStringLiteral("xing-minute"), {.seconds = 60.0, .headerFrame = true}) << false
                                << qint64(32 * 1024);
    QTest::newRow("varying rate, counted") << noise(QStringLiteral("vbr-minute"), minute) << true << qint64(64 * 1024);
    // Where the audio ends is read, not the tag after it.
    const QString xingMinute = noise(QStringLiteral("xing-minute"), {.seconds = 60.0, .headerFrame = true});
    const QString withCover = m_environment->root() + QStringLiteral("/changed/xing-minute-ape-cover.mp3");
    AudioFixtures::writeFile(withCover, changed(readFile(xingMinute), Change::apeCoverAfter, {}));
    QTest::newRow("Xing frame, APE tag with a cover after") << withCover << false << qint64(32 * 1024);
    const QString joined = m_environment->root() + QStringLiteral("/changed/xing-minute-joined.mp3");
    AudioFixtures::writeFile(joined, changed(readFile(xingMinute), Change::joined, readFile(xingMinute)));
    QTest::newRow("Xing frames, two songs joined, counted") << joined << true << qint64(64 * 1024);
}

void TestMp3Length::decisionReadsLittleOfAFileThatNeedsNoCount()
{
    QFETCH(QString, path);
    QFETCH(bool, counted);
    QFETCH(qint64, mostRead);
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.size() > 400 * 1024);
    CountingBuffer buffer(bytes);
    QCOMPARE(MpegFrameWalker::countedLength(buffer).has_value(), counted);
    const qint64 allowed = (counted ? bytes.size() : 0) + mostRead;
    QVERIFY2(buffer.bytesRead <= allowed,
             qPrintable(QStringLiteral("%1 bytes read of %2").arg(buffer.bytesRead).arg(bytes.size())));

    // The scan, which has the header frame's counts from TagLib, checks them with one small read.
    const qsizetype tag = headerFrameTag(bytes);
    if (tag < 0)
        return;
    const qint64 headerStart = tag - 36; // MPEG-1 in stereo: the frame header, then 32 bytes of side information
    CountingBuffer tail(bytes);
    const bool described =
        MpegFrameWalker::endsAsStated(tail, headerStart, qFromBigEndian<quint32>(bytes.constData() + tag + 8),
                                      qFromBigEndian<quint32>(bytes.constData() + tag + 12));
    QCOMPARE(described, !counted);
    QVERIFY2(tail.bytesRead <= 16 * 1024, qPrintable(QString::number(tail.bytesRead)));
}

void TestMp3Length::noMpegAudioHasNoCount_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QString error;
    const QString wav = AudioFixtures::makeTone(m_environment->root(), QStringLiteral("tone"), QStringLiteral("wav"), 2.0, &error);
    QVERIFY2(!wav.isEmpty(), qPrintable(error));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("an ID3v2 tag alone") << QByteArray("ID3\x03\x00\x00\x00\x00\x00\x10", 10) + QByteArray(16, '\0');
    QTest::newRow("an ID3v2 tag claiming more than the file") << QByteArray("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10);
    QTest::newRow("one frame header, then nothing") << QByteArray("\xFF\xFB\x90\x64", 4);
    QTest::newRow("2 MB of junk") << junk(2 * 1024 * 1024);
    QTest::newRow("a WAV file") << readFile(wav);
}

void TestMp3Length::noMpegAudioHasNoCount()
{
    QFETCH(QByteArray, bytes);
    CountingBuffer buffer(bytes);
    QVERIFY(!MpegFrameWalker::countedLength(buffer));
    // The first frame is looked for in the first mebibyte only.
    QVERIFY2(buffer.bytesRead <= 1024 * 1024 + 64 * 1024, qPrintable(QString::number(buffer.bytesRead)));
}

QTEST_GUILESS_MAIN(TestMp3Length)
#include "tst_mp3length.moc"
