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
    megabyteOfZerosAfter,
    lyricsBeforeId3v1, // a Lyrics3v2 tag before the ID3v1 tag, as older taggers wrote it; in each song where two are joined
    preallocated,      // a download received to half, in a file pre-allocated with zeros to its whole size
    cutThenApeCover,   // the first 80 %, then an APE tag with a cover of 300,000 bytes written by mutagen
    concatenated,      // the second song joined on by ffmpeg's concat demuxer, under one header frame
    joinedBehindApeCover, // the second song behind the first one's APE tag with no header and a 200,000-byte cover
    apeHeaderTooLarge,    // an APE tag's header after the last frame, claiming 4 GiB
};

// Where the length a row expects is what ffmpeg decodes of the file: it no longer holds the
// encoder's frames as they were.
bool decodedWhole(Change change, const QString &second)
{
    return change == Change::cutTo60Percent || change == Change::cutToHalf || change == Change::preallocated
           || change == Change::cutThenApeCover || !second.isEmpty();
}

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

// A Lyrics3v2 tag with an indications field and two timed lines.
QByteArray lyrics3v2Tag()
{
    const QByteArray lines("[00:01]First line\r\n[00:02]Second line");
    const QByteArray body = "LYRICSBEGIN" "IND00002" "10" "LYR" + QByteArray::number(lines.size()).rightJustified(5, '0') + lines;
    return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

// The song with a Lyrics3v2 tag put before its ID3v1 tag.
QByteArray withLyrics(QByteArray song)
{
    const qsizetype id3v1 = song.size() - 128;
    return id3v1 >= 0 && song.mid(id3v1, 3) == "TAG" ? song.insert(id3v1, lyrics3v2Tag()) : song;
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
    case Change::megabyteOfZerosAfter:
        return bytes + QByteArray(1024 * 1024, '\0');
    case Change::lyricsBeforeId3v1:
        return withLyrics(bytes) + (second.isEmpty() ? QByteArray() : withLyrics(second));
    case Change::preallocated: {
        // head -c 50 %, then truncate -s to the whole size.
        const qsizetype size = bytes.size();
        return bytes.left(size / 2) + QByteArray(size - size / 2, '\0');
    }
    case Change::cutThenApeCover:
        return bytes.left(bytes.size() * 8 / 10); // the tag is written onto the file
    case Change::concatenated:
        return bytes; // made from the files
    case Change::joinedBehindApeCover:
        return bytes + apeTag(200000) + second;
    case Change::apeHeaderTooLarge: {
        QByteArray header = apeTag().right(32);
        qToLittleEndian<quint32>(0xFFFFFFFF, header.data() + 12);
        qToLittleEndian<quint32>(0xA0000000, header.data() + 20); // a header, of a tag that has one
        return bytes + header + apeTag();
    }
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
    QString lame(const QString &name, const AudioFixtures::LameMp3 &made);
    QString gainedCopy(const QString &path); // a copy given track gain by mp3gain
    QString twolame(const QString &name, int sampleRate, int bitrate, double seconds);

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
    if (!QFile::exists(lameTagged) && !AudioFixtures::makeLameMp3(lameTagged, {.seconds = 3.0, .cover = true}, &error))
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
    row("Xing frames, the second song behind an APE tag with a cover and no header", xing, Change::joinedBehindApeCover, true,
        xingShorter);
    // A tag that claims more than the file holds is passed over no further.
    row("Xing frame, an APE tag claiming 4 GiB after", xing, Change::apeHeaderTooLarge, false);
    row("Info frames, two songs joined", info, Change::joined, true,
        noise(QStringLiteral("info-shorter"), {.seconds = 3.0, .varyingRate = false, .headerFrame = true}));
    row("lame, two tagged songs joined", lameTagged, Change::joined, true, lameTagged);
    row("no header frames, 44,100 and 48,000 Hz joined", loud, Change::joined, true,
        noise(QStringLiteral("loud-48k"), {.seconds = 3.0, .sampleRate = 48000}));
    row("Xing frames, 48,000 and 22,050 Hz joined", noise(QStringLiteral("xing-48k"), {.sampleRate = 48000, .headerFrame = true}),
        Change::joined, true, noise(QStringLiteral("xing-22k"), {.seconds = 3.0, .sampleRate = 22050, .headerFrame = true}));

    // Where a header frame says its audio ends, only frames of its stream running up to that point
    // keep its length; tags, zeros or the frames of another stream there have the frames counted,
    // and so do songs joined on behind the tags that end one song and start the next.
    const QString tagged = lame(QStringLiteral("lame-v2-tagged"), {.seconds = 6.0, .options = {QStringLiteral("-V"), QStringLiteral("2")}, .title = QStringLiteral("One")});
    const QString taggedConstant = lame(QStringLiteral("lame-192-tagged"),
                                        {.seconds = 4.0, .tone = true, .options = {QStringLiteral("-b"), QStringLiteral("192")},
                                         .title = QStringLiteral("Two")});
    const QString gained = gainedCopy(tagged);
    const QString gainedConstant = gainedCopy(taggedConstant);
    row("lame, two tagged songs joined after mp3gain", gained, Change::joined, true, gainedConstant);
    row("lame, two tagged songs joined, a Lyrics3v2 tag in each", tagged, Change::lyricsBeforeId3v1, true, taggedConstant);
    const QString plain = lame(QStringLiteral("lame-v2"), {.seconds = 6.0, .options = {QStringLiteral("-V"), QStringLiteral("2")}});
    row("lame, a pre-allocated download received to half", plain, Change::preallocated, true);
    row("lame, cut to 80 %, then an APE tag with a cover", plain, Change::cutThenApeCover, true);
    const QStringList noHeaderFrame{QStringLiteral("-t")};
    row("lame, constant rates with no header frame, 44,100 and 48,000 Hz joined",
        lame(QStringLiteral("lame-128-44k"), {.seconds = 6.0, .tone = true, .options = QStringList{QStringLiteral("-b"), QStringLiteral("128")} << noHeaderFrame}),
        Change::joined, true,
        lame(QStringLiteral("lame-192-48k"), {.seconds = 4.0, .sampleRate = 48000, .tone = true, .options = QStringList{QStringLiteral("-b"), QStringLiteral("192")} << noHeaderFrame}));
    row("twolame, layer II, 48,000 and 44,100 Hz joined", twolame(QStringLiteral("twolame-48k"), 48000, 192, 6.0),
        Change::joined, true, twolame(QStringLiteral("twolame-44k"), 44100, 128, 4.0));
    // One Info frame with the right counts over both, taken at the first one's sample rate: the
    // frames at its end tell.
    row("ffmpeg's concat, Info frame over 44,100 and 48,000 Hz", noise(QStringLiteral("info-44k"), {.seconds = 6.0, .varyingRate = false, .headerFrame = true}),
        Change::concatenated, true, noise(QStringLiteral("info-48k"), {.seconds = 4.0, .sampleRate = 48000, .varyingRate = false, .headerFrame = true}));
    // Whole files keep the header frame's length, whatever follows their audio.
    row("lame, tagged, after mp3gain", gained, Change::none, false);
    row("lame, tagged, a Lyrics3v2 tag before the ID3v1 tag", tagged, Change::lyricsBeforeId3v1, false);
    row("lame, 1 MB of zeros after", plain, Change::megabyteOfZerosAfter, false);
}

QString TestMp3Length::lame(const QString &name, const AudioFixtures::LameMp3 &made)
{
    const QString path = m_environment->root() + QStringLiteral("/made/") + name + QStringLiteral(".mp3");
    QString error;
    if (!QFile::exists(path) && !AudioFixtures::makeLameMp3(path, made, &error))
        qWarning().noquote() << error;
    return path;
}

QString TestMp3Length::gainedCopy(const QString &path)
{
    const QString copy = path.chopped(4) + QStringLiteral("-mp3gain.mp3");
    QString error;
    if (!QFile::exists(copy) && (!QFile::copy(path, copy) || !AudioFixtures::applyMp3Gain(copy, &error)))
        qWarning().noquote() << "mp3gain:" << error;
    return copy;
}

QString TestMp3Length::twolame(const QString &name, int sampleRate, int bitrate, double seconds)
{
    const QString path = m_environment->root() + QStringLiteral("/made/") + name + QStringLiteral(".mp2");
    QString error;
    if (!QFile::exists(path) && !AudioFixtures::makeTwolameMp2(path, sampleRate, bitrate, seconds, &error))
        qWarning().noquote() << error;
    return path;
}

void TestMp3Length::lengthIsTheFramesTime()
{
    QFETCH(QString, encoded);
    QFETCH(int, change);
    QFETCH(QString, second);
    QFETCH(bool, counted);
    QByteArray bytes = changed(readFile(encoded), Change(change), second.isEmpty() ? QByteArray() : readFile(second));
    const QString path = m_environment->root() + QStringLiteral("/changed/") + QFileInfo(encoded).completeBaseName()
                         + QString::number(change) + QStringLiteral(".mp3");
    QVERIFY(AudioFixtures::writeFile(path, bytes));
    QString error;
    if (Change(change) == Change::cutThenApeCover || Change(change) == Change::concatenated) {
        QVERIFY2(Change(change) == Change::cutThenApeCover ? AudioFixtures::addApeCover(path, 300000, &error)
                                                           : AudioFixtures::concatenateMp3s(path, {encoded, second}, &error),
                 qPrintable(error));
        bytes = readFile(path);
    }

    // The scan's reader of mp3 files.
    const auto source = TagLibMetadataSource::open(OpenedAudioFile(path));
    QVERIFY(source);
    const MetadataLoad<double> length = source->loadDuration();
    QVERIFY2(length.ok(), qPrintable(length.error));

    // Within a frame of the frames ffmpeg reads from the encoder's file; where the file was cut or
    // joined, within a frame a song of what all its frames decode to (ffmpeg decodes the header
    // frame of a song joined on, or drops it).
    const auto first = firstFrame(readFile(encoded));
    QVERIFY(first);
    double frameTime = double(first->samples) / first->sampleRate;
    double expected = 0;
    int songs = 1;
    if (decodedWhole(Change(change), second)) {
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
    // Whatever follows the audio of a whole file is read no further than the tag that ends it.
    const QString gained =
        gainedCopy(lame(QStringLiteral("lame-v2-tagged-minute"),
                        {.seconds = 60.0, .options = {QStringLiteral("-V"), QStringLiteral("2")}, .title = QStringLiteral("One")}));
    QTest::newRow("lame, tagged, after mp3gain") << gained << false << qint64(32 * 1024);
    const QString zeros = m_environment->root() + QStringLiteral("/changed/xing-minute-zeros.mp3");
    AudioFixtures::writeFile(zeros, changed(readFile(xingMinute), Change::megabyteOfZerosAfter, {}));
    QTest::newRow("Xing frame, 1 MB of zeros after") << zeros << false << qint64(32 * 1024);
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
