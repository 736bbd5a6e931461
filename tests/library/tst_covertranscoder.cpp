// The cover cache's JPEGs made a row at a time: every picture format a tag carries comes out as a
// JPEG of its own size and colours, and covers far past Qt's image allocation limit (6000 x 6000,
// JPEG and PNG, embedded in real FLAC and MP3 files) are stored rather than dropped. Damaged
// pictures fail cleanly, and a picture whose header promises more than a cover may cost (a 1 KB
// progressive JPEG of 10000 x 10000), or that holds more scans than a cover may, is refused
// before anything decodes it whole. What the transcoder leaves goes to Qt's reader only in the
// raster formats whose cost their pixels bound: a vector picture is refused, whatever it holds.
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "CoverFallbackDecoder.h"
#include "CoverTranscoder.h"
#include "MusicFileScanner.h"
#include "QtMessageCount.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

using CoverTranscoder::Outcome;
using FallbackOutcome = CoverFallbackDecoder::Outcome;

namespace {

// A picture made by ffmpeg's encoders from one of its test sources (and jpegtran, for a progressive one).
QByteArray ffmpegPicture(const QString &folder, const QString &name, const QString &source, const QString &pixelFormat,
                         bool progressive = false)
{
    QString error;
    const QByteArray picture = AudioFixtures::makePicture(folder + QLatin1Char('/') + name, source, pixelFormat,
                                                          progressive, &error);
    if (picture.isEmpty())
        qWarning("%s", qPrintable(error));
    return picture;
}

QByteArray written(const QImage &image, const QByteArray &format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A picture with something in every corner, so that a shift or a mirror shows.
QImage pattern(QImage::Format format)
{
    QImage image(96, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 255 / 95, y * 255 / 63, x < 48 ? 40 : 220, x < 24 ? 128 : 255));
    return image.convertToFormat(format);
}

// Four flat colours of a palette, one of them half transparent.
QImage blocks()
{
    QImage image(96, 64, QImage::Format_Indexed8);
    image.setColorTable({qRgb(200, 30, 40), qRgba(30, 180, 60, 128), qRgb(240, 230, 20), qRgb(20, 40, 210)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x >= 48 ? 1 : 0) + (y >= 32 ? 2 : 0));
    return image;
}

// Noise of a fixed seed: its JPEG is large, so the output grows past any first buffer long before
// the damage in the second half of the file is reached.
QImage noise(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

QByteArray flipped(QByteArray bytes, double at)
{
    const qsizetype offset = qsizetype(bytes.size() * at);
    for (qsizetype i = offset; i < offset + 4; ++i)
        bytes[i] = char(~bytes[i]);
    return bytes;
}

QByteArray cut(QByteArray bytes, double keep)
{
    bytes.truncate(qsizetype(bytes.size() * keep));
    return bytes;
}

// The headers of a progressive CMYK picture (four components, none subsampled) up to its first
// scan: all a reader sees before it must decide what decoding will cost.
QByteArray cmykProgressiveHeader(quint16 side)
{
    QByteArray jpeg("\xFF\xD8\xFF\xC2\x00\x14\x08", 7);
    jpeg.append(2 * sizeof side, '\0');
    qToBigEndian(side, jpeg.data() + 7);
    qToBigEndian(side, jpeg.data() + 9);
    jpeg.append('\x04');
    for (char component = 1; component <= 4; ++component)
        jpeg.append(component).append('\x11').append('\0');
    return jpeg.append(QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00\xFF\xD9", 12));
}

// The pattern as a CMYK JPEG, progressive by default, written by libjpeg itself: Qt writes no CMYK.
QByteArray cmykJpeg(bool progressive = true)
{
    const QImage image = pattern(QImage::Format_RGB32);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(image.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(int(info.next_scanline)));
        for (int x = 0; x < image.width(); ++x) {
            row[size_t(x) * 4] = JSAMPLE(qRed(pixels[x]));
            row[size_t(x) * 4 + 1] = JSAMPLE(qGreen(pixels[x]));
            row[size_t(x) * 4 + 2] = JSAMPLE(qBlue(pixels[x]));
            row[size_t(x) * 4 + 3] = JSAMPLE(255);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// A BMP whose header declares another size: its pixels are never reached.
QByteArray withBmpSize(QByteArray bmp, qint32 width, qint32 height)
{
    // The file header (14 bytes), then the info header: its length (4), width, height.
    qToLittleEndian(width, bmp.data() + 18);
    qToLittleEndian(height, bmp.data() + 22);
    return bmp;
}

// The scans of a JPEG: its start-of-scan markers, which scan data never holds unescaped.
int scanCount(const QByteArray &jpeg)
{
    return int(jpeg.count(QByteArrayView("\xFF\xDA", 2)));
}

// The JPEG with empty scans added until it has `scans` in all.
QByteArray withScans(const QByteArray &jpeg, int scans)
{
    return AudioFixtures::withEmptyScans(jpeg, scans - scanCount(jpeg));
}

// A PNG whose header declares another size.
QByteArray withPngSize(QByteArray png, quint32 width, quint32 height)
{
    // The signature (8 bytes), then IHDR: length (4), type (4), width, height and five bytes more,
    // its checksum (4).
    QByteArray header = png.mid(16, 13);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    return png.replace(8, 25, AudioFixtures::pngChunk("IHDR", header));
}

// The PNG with its image data's zlib header claiming a window of 256 bytes, less than its data
// reaches back, as some old encoders wrote: libpng refuses such data unless asked for the largest
// window, as Qt's reader asks and the transcoder does not.
QByteArray withSmallWindow(const QByteArray &png)
{
    const qsizetype at = png.indexOf("IDAT") - 4;
    QByteArray data = png.mid(at + 8, qFromBigEndian<quint32>(png.constData() + at));
    // Deflate with a 256-byte window, and flags that make the two bytes a multiple of 31 again.
    data[0] = 0x08;
    const int flags = quint8(data[1]) & 0xE0;
    data[1] = char(flags + (31 - (0x08 * 256 + flags) % 31) % 31);
    return QByteArray(png).replace(at, data.size() + 12, AudioFixtures::pngChunk("IDAT", data));
}

enum class Transparent {
    nothing,    // a grey level or a colour no pixel has, or the first palette entry opaque
    firstPixel, // the first pixel's grey level or colour, or its palette entry a quarter opaque
};

// A tRNS chunk of the size the image's colour type needs.
QByteArray transparency(const QImage &image, Transparent what)
{
    const bool firstPixel = what == Transparent::firstPixel;
    if (image.format() == QImage::Format_Indexed8) {
        const QByteArray entries = firstPixel ? QByteArray(image.pixelIndex(0, 0), char(0xFF)) + char(0x40)
                                              : QByteArray(1, char(0xFF));
        return AudioFixtures::pngChunk("tRNS", entries);
    }
    // Grey levels and colour samples take two bytes each.
    QByteArray body;
    if (image.format() == QImage::Format_Grayscale8) {
        std::vector<bool> used(256);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                used[image.constScanLine(y)[x]] = true;
        const auto unused = std::find(used.begin(), used.end(), false) - used.begin();
        body = QByteArray(1, '\0') + char(firstPixel ? image.constScanLine(0)[0] : unused);
    } else {
        // No pixel of the pattern is without blue.
        const QRgb colour = firstPixel ? image.pixel(0, 0) : qRgb(0, 0, 0);
        for (const int sample : {qRed(colour), qGreen(colour), qBlue(colour)})
            body += QByteArray(1, '\0') + char(sample);
    }
    return AudioFixtures::pngChunk("tRNS", body);
}

// How far each colour channel of each pixel of two pictures of one size lies apart, their alpha left
// out. Unpremultiplied: the colours stored under an alpha channel count as they are.
std::vector<int> channelDifferences(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32), right = b.convertToFormat(QImage::Format_ARGB32);
    std::vector<int> differences;
    differences.reserve(size_t(left.width()) * size_t(left.height()) * 3);
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            differences.insert(differences.end(), {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                                   std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return differences;
}

// The mean difference per channel of two pictures of one size, both decoded by Qt.
double meanDifference(const QImage &a, const QImage &b)
{
    const std::vector<int> differences = channelDifferences(a, b);
    return std::accumulate(differences.cbegin(), differences.cend(), 0.0) / double(differences.size());
}

// The largest difference of a colour channel between two pictures of one size.
int maxDifference(const QImage &a, const QImage &b)
{
    const std::vector<int> differences = channelDifferences(a, b);
    return differences.empty() ? 0 : *std::max_element(differences.cbegin(), differences.cend());
}

// A cover of a colour type and depth whose white background a tRNS chunk marks transparent (where
// the colour type takes one): a square of shades in the middle, which never reach white, so that a
// shift or a stripe shows. Pictures with an alpha channel have the background transparent in it.
struct TransparentCover
{
    const char *name;
    AudioFixtures::PngLayout layout;

    static bool inSquare(int x, int y) { return x >= 24 && x < 72 && y >= 16 && y < 48; }
    int maximum() const { return (1 << layout.bitDepth) - 1; }
    bool hasAlpha() const { return (layout.colourType & 4) != 0; }

    // The shade of a channel inside the square, as eight bits.
    static int shade(int x, int y, int channel) { return (x * 3 + y * 2 + channel * 40) % 255; }

    quint16 sample(int x, int y, int channel) const
    {
        if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
            return inSquare(x, y) ? quint16(1 + (x / 16 + y / 16) % 3) : 0;
        if (hasAlpha() && channel == AudioFixtures::pngChannels(layout.colourType) - 1)
            return inSquare(x, y) ? quint16(maximum()) : 0;
        if (!inSquare(x, y))
            return quint16(maximum());
        // Sixteen bits hold a little below the shade's eight, which reading rounds away.
        if (layout.bitDepth == 16)
            return quint16(shade(x, y, channel) * 257 + x % 7 * 9);
        return quint16(shade(x, y, channel) * maximum() / 255);
    }

    QByteArray png(bool interlaced) const
    {
        AudioFixtures::PngLayout written = layout;
        written.interlaced = interlaced;
        const QByteArray bare = AudioFixtures::pngOfSamples(
            written, [this](int x, int y, int channel) { return sample(x, y, channel); });
        return AudioFixtures::withPngChunks(bare, transparency(), true);
    }

    // White marked transparent: the grey level or colour of the background, or the first palette
    // entry. A picture with its own alpha channel gets one of a grey level's size, which libpng
    // passes over with a warning.
    QByteArray transparency() const
    {
        if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
            return AudioFixtures::pngChunk("tRNS", QByteArray(1, '\0'));
        QByteArray level(2, '\0');
        qToBigEndian(quint16(maximum()), level.data());
        return AudioFixtures::pngChunk("tRNS", layout.colourType == PNG_COLOR_TYPE_RGB ? level.repeated(3) : level);
    }

    // The colours stored under the transparency, at eight bits.
    QImage colours() const
    {
        QImage image(layout.width, layout.height, QImage::Format_RGB32);
        const bool grey = (layout.colourType & 2) == 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QRgb colour = qRgb(255, 255, 255);
                if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
                    colour = layout.palette.at(sample(x, y, 0));
                } else if (inSquare(x, y)) {
                    const auto eightBits = [&](int channel) {
                        return layout.bitDepth == 16 ? shade(x, y, channel)
                                                     : sample(x, y, channel) * 255 / maximum();
                    };
                    colour = grey ? qRgb(eightBits(0), eightBits(0), eightBits(0))
                                  : qRgb(eightBits(0), eightBits(1), eightBits(2));
                }
                image.setPixel(x, y, colour);
            }
        }
        return image;
    }
};

// Every colour type and depth a tRNS chunk goes with, and those with an alpha channel of their own.
std::vector<TransparentCover> transparentCovers()
{
    using AudioFixtures::PngLayout;
    const auto layout = [](int colourType, int bitDepth) {
        PngLayout made;
        made.colourType = colourType;
        made.bitDepth = bitDepth;
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            made.palette = {qRgb(255, 255, 255), qRgb(200, 30, 40), qRgb(30, 180, 60), qRgb(20, 40, 210)};
        return made;
    };
    return {
        {"grey, 1 bit", layout(PNG_COLOR_TYPE_GRAY, 1)},
        {"grey, 2 bits", layout(PNG_COLOR_TYPE_GRAY, 2)},
        {"grey, 4 bits", layout(PNG_COLOR_TYPE_GRAY, 4)},
        {"grey, 8 bits", layout(PNG_COLOR_TYPE_GRAY, 8)},
        {"grey, 16 bits", layout(PNG_COLOR_TYPE_GRAY, 16)},
        {"grey and alpha, 8 bits", layout(PNG_COLOR_TYPE_GRAY_ALPHA, 8)},
        {"RGB, 8 bits", layout(PNG_COLOR_TYPE_RGB, 8)},
        {"RGB, 16 bits", layout(PNG_COLOR_TYPE_RGB, 16)},
        {"RGB and alpha, 16 bits", layout(PNG_COLOR_TYPE_RGB_ALPHA, 16)},
        {"palette, 2 bits", layout(PNG_COLOR_TYPE_PALETTE, 2)},
        {"palette, 8 bits", layout(PNG_COLOR_TYPE_PALETTE, 8)},
    };
}

// The picture as the transcoder stores it, decoded again; null when it does not transcode it.
QImage transcoded(const QByteArray &picture)
{
    return QImage::fromData(CoverTranscoder::toJpeg(picture, 80).jpeg, "jpeg");
}

// The PNG with the last bytes of its image data (the end of its compressed stream and its checksum)
// moved into an image data chunk of their own, after an empty one, as some encoders split it: a
// reader reads them after the last row.
QByteArray withImageDataEndApart(const QByteArray &png)
{
    const qsizetype at = png.lastIndexOf("IDAT") - 4;
    const QByteArray data = png.mid(at + 8, qFromBigEndian<quint32>(png.constData() + at));
    using AudioFixtures::pngChunk;
    const QByteArray split = pngChunk("IDAT", data.chopped(6)) + pngChunk("IDAT", {}) + pngChunk("IDAT", data.last(6));
    return QByteArray(png).replace(at, data.size() + 12, split);
}

// The PNG with the checksum of its last image data chunk broken: a reader that reaches it fails.
QByteArray withLastImageDataDamaged(QByteArray png)
{
    const qsizetype at = png.lastIndexOf("IDAT") - 4;
    const qsizetype crc = at + 8 + qFromBigEndian<quint32>(png.constData() + at);
    png[crc] = char(png[crc] ^ 1);
    return png;
}

// Zeros that a picture's image data runs on with past its last row: what the scan spends on them
// shows in bench_covers.
constexpr qint64 runOnZeros = qint64(256) << 20;

// A file made by a tool from others in the folder (%1 in the arguments stands for the folder); empty
// when the tool failed or is missing.
QByteArray toolPicture(const QString &folder, const QString &name, const QString &program, QStringList arguments)
{
    for (QString &argument : arguments)
        argument = argument.arg(folder);
    QString error;
    if (!AudioFixtures::run(program, arguments, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return AudioFixtures::readFile(folder + QLatin1Char('/') + name);
}

// One frame of an ffmpeg test source at 320 x 200 as a GIF of its own palette, without dithering,
// whose dots JPEG would blur.
QByteArray flatGif(const QString &folder, const QString &name, const QString &source)
{
    return toolPicture(folder, name, QStringLiteral("ffmpeg"),
                       {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                        source + QStringLiteral("=size=320x200:duration=0.04,split[a][b];[a]palettegen[p];"
                                                "[b][p]paletteuse=dither=none"),
                        QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("%1/") + name});
}

// The picture if it holds frames after its first (a GIF's second image, a WebP's frame chunks),
// else nothing: a tool that folds equal frames into one makes no animation.
QByteArray animation(const QByteArray &picture)
{
    const bool animated = picture.startsWith("GIF") ? picture.count('\x2C') > 1 && picture.contains("NETSCAPE2.0")
                                                    : picture.contains("ANMF");
    return animated ? picture : QByteArray();
}

// A GIF of two colours with the sizes of its canvas and of its one frame as the caller claims
// them, and a few codes of data: all a reader sees before it must decide what decoding will cost.
QByteArray claimingGif(quint16 canvasWidth, quint16 canvasHeight, quint16 frameWidth, quint16 frameHeight)
{
    QByteArray gif("GIF89a");
    const auto append16 = [&gif](quint16 value) { gif.append(char(value & 0xFF)).append(char(value >> 8)); };
    append16(canvasWidth);
    append16(canvasHeight);
    gif.append("\x80\x00\x00", 3);                      // a table of two colours, background 0
    gif.append("\x00\x00\x00\xff\xff\xff", 6);
    gif.append('\x2C');
    append16(0);
    append16(0);
    append16(frameWidth);
    append16(frameHeight);
    gif.append('\0');
    gif.append("\x02\x02\x4C\x01\x00\x3B", 6); // codes of size 2: clear, a pixel, end
    return gif;
}

// The WebP with the sizes its first bitstream (lossy "VP8 " or lossless "VP8L") or its extended
// header ("VP8X", the canvas of an animated one) claims changed.
QByteArray withWebpSize(QByteArray webp, int width, int height)
{
    const QByteArray chunk = webp.mid(12, 4);
    auto *bytes = reinterpret_cast<unsigned char *>(webp.data());
    if (chunk == "VP8X") {
        qToLittleEndian<quint32>(quint32(width - 1) | quint32((height - 1) & 0xFF) << 24, bytes + 24);
        qToLittleEndian<quint16>(quint16((height - 1) >> 8), bytes + 28);
    } else if (chunk == "VP8 ") {
        qToLittleEndian<quint16>(quint16(width), bytes + 26);
        qToLittleEndian<quint16>(quint16(height), bytes + 28);
    } else if (chunk == "VP8L") {
        const quint32 header = qFromLittleEndian<quint32>(bytes + 21) & 0xF0000000u;
        qToLittleEndian<quint32>(header | quint32(width - 1) | quint32(height - 1) << 14, bytes + 21);
    }
    return webp;
}

} // namespace

class TestCoverTranscoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void picturesBecomeJpegsOfTheirSize_data();
    void picturesBecomeJpegsOfTheirSize();
    void otherFormatsAreLeftToQt_data();
    void otherFormatsAreLeftToQt();
    void gifAndWebpShowTheirFirstFrame_data();
    void gifAndWebpShowTheirFirstFrame();
    void gifFrameSmallerThanItsCanvas();
    void gifAndWebpBounds_data();
    void gifAndWebpBounds();
    void hugeEmbeddedCoversAreStored_data();
    void hugeEmbeddedCoversAreStored();
    void coversWithTextChunksShow_data();
    void coversWithTextChunksShow();
    void damagedPicturesFailCleanly_data();
    void damagedPicturesFailCleanly();
    void costlyPicturesAreRefused_data();
    void costlyPicturesAreRefused();
    void costlyEmbeddedCoverGetsThePlaceholder_data();
    void costlyEmbeddedCoverGetsThePlaceholder();
    void refusedFormatGetsThePlaceholderSilently_data();
    void refusedFormatGetsThePlaceholderSilently();
    void picturesOfManyScansAreRefused_data();
    void picturesOfManyScansAreRefused();
    void qtReadsOnlyFormatsItsBoundsCover_data();
    void qtReadsOnlyFormatsItsBoundsCover();
    void qtReadsTheColoursUnderTransparency_data();
    void qtReadsTheColoursUnderTransparency();
    void theTranscoderReadsTheColoursUnderTransparency_data();
    void theTranscoderReadsTheColoursUnderTransparency();

private:
    QString coverFolder() const { return m_environment->documentsFolder() + QStringLiteral("/MusicCovers"); }
    QString songWithCover(const QString &name, const QString &artist, const QString &album, const QByteArray &picture);
    void expectPlaceholder(const QByteArray &picture, const QStringList &lines);

    std::unique_ptr<TestEnvironment> m_environment;
    QTemporaryDir m_pictures;
};

void TestCoverTranscoder::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    QVERIFY(m_pictures.isValid());
}

// A song of the given name in the pictures folder, by the artist on the album, with the picture as
// its cover; empty when the encoder failed.
QString TestCoverTranscoder::songWithCover(const QString &name, const QString &artist, const QString &album,
                                           const QByteArray &picture)
{
    const QString song = m_pictures.filePath(name);
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("A Song");
    tags.artist = artist;
    tags.album = album;
    tags.picture = picture;
    QString error;
    if (!AudioFixtures::makeAudio(song, tags, 0.2, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return song;
}

void TestCoverTranscoder::picturesBecomeJpegsOfTheirSize_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("grey");
    const QString folder = m_pictures.path();
    const QString bars = QStringLiteral("smptebars=size=320x200");
    QTest::addRow("JPEG, colour") << ffmpegPicture(folder, QStringLiteral("c.jpg"), bars, QStringLiteral("yuvj420p"))
                                  << false;
    QTest::addRow("JPEG, grey") << written(pattern(QImage::Format_Grayscale8), "jpeg") << true;
    QTest::addRow("JPEG, progressive") << written(pattern(QImage::Format_RGB32), "jpeg", true) << false;
    QTest::addRow("PNG, RGB") << ffmpegPicture(folder, QStringLiteral("c.png"), bars, QStringLiteral("rgb24")) << false;
    QTest::addRow("PNG, 16-bit grey") << ffmpegPicture(folder, QStringLiteral("g.png"), bars, QStringLiteral("gray16be"))
                                      << true;
    QTest::addRow("PNG, translucent") << written(pattern(QImage::Format_ARGB32), "png") << false;
    QTest::addRow("PNG, palette") << written(blocks(), "png") << false;
    const QByteArray png = written(pattern(QImage::Format_RGB32), "png");
    QTest::addRow("PNG, image data running on past the rows") << AudioFixtures::withImageDataRunningOn(png, runOnZeros)
                                                               << false;
    QTest::addRow("PNG, the end of its image data apart") << withImageDataEndApart(png) << false;
}

void TestCoverTranscoder::picturesBecomeJpegsOfTheirSize()
{
    QFETCH(QByteArray, picture);
    QFETCH(bool, grey);
    QVERIFY(!picture.isEmpty());
    CoverTranscoder::Result result = CoverTranscoder::toJpeg(picture, 80);
    QCOMPARE(result.outcome, Outcome::transcoded);

    QBuffer buffer(&result.jpeg);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage original = QImage::fromData(picture);
    QCOMPARE(reader.size(), original.size());
    const QImage stored = reader.read();
    QCOMPARE(stored.format() == QImage::Format_Grayscale8, grey);
    // The colours the picture stores, under its alpha channel too, up to JPEG's losses.
    QVERIFY2(meanDifference(stored, original) < 4.0, qPrintable(QString::number(meanDifference(stored, original))));
}

void TestCoverTranscoder::otherFormatsAreLeftToQt_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addRow("BMP") << written(pattern(QImage::Format_RGB32), "bmp");
    QByteArray truncated = written(pattern(QImage::Format_RGB32), "png");
    truncated.chop(truncated.size() / 2);
    QTest::addRow("PNG cut in half") << truncated;
    QTest::addRow("not a picture") << QByteArray("\xFF\xD8\xFF not really");
}

void TestCoverTranscoder::otherFormatsAreLeftToQt()
{
    QFETCH(QByteArray, picture);
    QVERIFY(!picture.isEmpty());
    const CoverTranscoder::Result result = CoverTranscoder::toJpeg(picture, 80);
    QCOMPARE(result.outcome, Outcome::unhandled);
    QVERIFY(result.jpeg.isEmpty());
}

// GIF and WebP covers, still and animated, come out as their first frame, in its colours (those
// under an alpha channel too), whatever frames follow it.
void TestCoverTranscoder::gifAndWebpShowTheirFirstFrame_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QImage>("firstFrame");
    const QString folder = m_pictures.path();
    const QByteArray gif = flatGif(folder, QStringLiteral("first.gif"), QStringLiteral("smptebars"));
    flatGif(folder, QStringLiteral("second.gif"), QStringLiteral("testsrc"));
    const QImage first = QImage::fromData(gif, "gif");
    QTest::addRow("GIF") << gif << first;
    QTest::addRow("GIF, interlaced")
        << toolPicture(folder, QStringLiteral("interlaced.gif"), QStringLiteral("gifsicle"),
                       {QStringLiteral("--interlace"), QStringLiteral("%1/first.gif"), QStringLiteral("-o"),
                        QStringLiteral("%1/interlaced.gif")})
        << first;
    QTest::addRow("GIF, animated")
        << animation(toolPicture(folder, QStringLiteral("animated.gif"), QStringLiteral("gifsicle"),
                                 {QStringLiteral("--loopcount=forever"), QStringLiteral("%1/first.gif"),
                                  QStringLiteral("%1/second.gif"), QStringLiteral("-o"),
                                  QStringLiteral("%1/animated.gif")}))
        << first;

    const QImage colours = pattern(QImage::Format_RGB32), translucent = pattern(QImage::Format_ARGB32);
    AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("colours.png")), written(colours, "png"));
    AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("translucent.png")), written(translucent, "png"));
    AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("blocks.png")), written(blocks(), "png"));
    const auto cwebp = [&folder](const QString &name, const QString &source, QStringList options) {
        return toolPicture(folder, name, QStringLiteral("cwebp"),
                           options << QStringLiteral("-quiet") << QStringLiteral("%1/") + source
                                   << QStringLiteral("-o") << QStringLiteral("%1/") + name);
    };
    QTest::addRow("WebP, lossless") << cwebp(QStringLiteral("lossless.webp"), QStringLiteral("colours.png"),
                                             {QStringLiteral("-lossless")})
                                    << colours;
    // The colours under a transparent pixel stay as they are stored, as the JPEG keeps them.
    QTest::addRow("WebP, lossless, translucent")
        << cwebp(QStringLiteral("translucent.webp"), QStringLiteral("translucent.png"),
                 {QStringLiteral("-lossless"), QStringLiteral("-exact")})
        << translucent;
    const QByteArray lossy = cwebp(QStringLiteral("lossy.webp"), QStringLiteral("colours.png"),
                                   {QStringLiteral("-q"), QStringLiteral("90")});
    toolPicture(folder, QStringLiteral("lossy.png"), QStringLiteral("dwebp"),
                {QStringLiteral("-quiet"), QStringLiteral("%1/lossy.webp"), QStringLiteral("-o"),
                 QStringLiteral("%1/lossy.png")});
    QTest::addRow("WebP, lossy") << lossy << QImage(m_pictures.filePath(QStringLiteral("lossy.png")));
    QTest::addRow("WebP, lossy, translucent")
        << cwebp(QStringLiteral("lossy-translucent.webp"), QStringLiteral("translucent.png"),
                 {QStringLiteral("-q"), QStringLiteral("100"), QStringLiteral("-exact"), QStringLiteral("-alpha_q"),
                  QStringLiteral("100")})
        << translucent;
    QTest::addRow("WebP, animated")
        << animation(toolPicture(folder, QStringLiteral("animated.webp"), QStringLiteral("img2webp"),
                                 {QStringLiteral("-lossless"), QStringLiteral("%1/colours.png"),
                                  QStringLiteral("%1/blocks.png"), QStringLiteral("-o"),
                                  QStringLiteral("%1/animated.webp")}))
        << colours;
}

void TestCoverTranscoder::gifAndWebpShowTheirFirstFrame()
{
    QFETCH(QByteArray, picture);
    QFETCH(QImage, firstFrame);
    QVERIFY(!picture.isEmpty());
    QVERIFY(!firstFrame.isNull());
    const CoverTranscoder::Result result = CoverTranscoder::toJpeg(picture, 80);
    QCOMPARE(result.outcome, Outcome::transcoded);
    const QImage stored = QImage::fromData(result.jpeg, "jpeg");
    QCOMPARE(stored.size(), firstFrame.size());
    const double difference = meanDifference(stored, firstFrame);
    QVERIFY2(difference < 4.0, qPrintable(QString::number(difference)));
}

// A first frame on part of a larger canvas keeps its place; the rest shows the background colour.
void TestCoverTranscoder::gifFrameSmallerThanItsCanvas()
{
    const QString folder = m_pictures.path();
    const QByteArray frame = flatGif(folder, QStringLiteral("small.gif"), QStringLiteral("smptebars"));
    QVERIFY(!frame.isEmpty());
    const QByteArray placed = toolPicture(folder, QStringLiteral("placed.gif"), QStringLiteral("gifsicle"),
                                          {QStringLiteral("--logical-screen=400x300"), QStringLiteral("--position=50,40"),
                                           QStringLiteral("%1/small.gif"), QStringLiteral("-o"),
                                           QStringLiteral("%1/placed.gif")});
    QVERIFY(!placed.isEmpty());
    const CoverTranscoder::Result result = CoverTranscoder::toJpeg(placed, 80);
    QCOMPARE(result.outcome, Outcome::transcoded);
    const QImage stored = QImage::fromData(result.jpeg, "jpeg");
    QCOMPARE(stored.size(), QSize(400, 300));
    const QImage shown = stored.copy(50, 40, 320, 200);
    QVERIFY2(meanDifference(shown, QImage::fromData(frame, "gif")) < 4.0,
             qPrintable(QString::number(meanDifference(shown, QImage::fromData(frame, "gif")))));
    // The rest shows the colour of the background entry of the table.
    QVERIFY(placed[10] & 0x80);
    const auto *table = reinterpret_cast<const uchar *>(placed.constData()) + 13 + 3 * uchar(placed[11]);
    const QRgb corner = stored.pixel(10, 10);
    QVERIFY2(std::abs(qRed(corner) - table[0]) < 8 && std::abs(qGreen(corner) - table[1]) < 8
                 && std::abs(qBlue(corner) - table[2]) < 8,
             qPrintable(QString::number(corner, 16)));
}

// The sizes a GIF's or WebP's headers claim are checked before anything decodes: past the pixel
// bound, or past what decoding would hold, the picture is refused, whatever its few bytes hold.
// A GIF cut short shows the rows it has; a WebP cut short does not decode.
void TestCoverTranscoder::gifAndWebpBounds_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QSize>("size");
    const QString folder = m_pictures.path();
    QTest::addRow("GIF, as claimed") << claimingGif(96, 64, 96, 64) << Outcome::transcoded << QSize(96, 64);
    QTest::addRow("GIF, a canvas of 65535 x 65535") << claimingGif(65535, 65535, 96, 64) << Outcome::tooCostly << QSize();
    QTest::addRow("GIF, a canvas of 10000 x 10001") << claimingGif(10000, 10001, 96, 64) << Outcome::tooCostly
                                                    << QSize();
    QTest::addRow("GIF, a canvas of 10000 x 10000") << claimingGif(10000, 10000, 1, 1) << Outcome::transcoded
                                                    << QSize(10000, 10000);
    // The frame's data may spell out every pixel the frame claims, wherever the canvas ends.
    QTest::addRow("GIF, a frame of 65535 x 65535 on a small canvas") << claimingGif(96, 64, 65535, 65535)
                                                                      << Outcome::tooCostly << QSize();
    const QByteArray gif = ffmpegPicture(folder, QStringLiteral("bars.gif"), QStringLiteral("smptebars=size=600x400"),
                                         QStringLiteral("pal8"));
    QTest::addRow("GIF cut to 60 %%") << cut(gif, 0.6) << Outcome::transcoded << QSize(600, 400);
    QTest::addRow("GIF cut in its colour table") << gif.first(40) << Outcome::unhandled << QSize();
    const QByteArray claimed = claimingGif(96, 64, 96, 64);
    QTest::addRow("GIF cut before its frame's data") << claimed.first(claimed.indexOf('\x2C') + 11)
                                                      << Outcome::unhandled << QSize();

    AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("bounds.png")), written(noise(600), "png"));
    AudioFixtures::writeFile(m_pictures.filePath(QStringLiteral("bounds-second.png")),
                             written(noise(600).mirrored(true, false), "png"));
    const auto cwebp = [&folder](const QString &name, QStringList options) {
        return toolPicture(folder, name, QStringLiteral("cwebp"),
                           options << QStringLiteral("-quiet") << QStringLiteral("%1/bounds.png")
                                   << QStringLiteral("-o") << QStringLiteral("%1/") + name);
    };
    const QByteArray lossy = cwebp(QStringLiteral("bounds.webp"), {QStringLiteral("-q"), QStringLiteral("80")});
    const QByteArray lossless = cwebp(QStringLiteral("bounds-lossless.webp"), {QStringLiteral("-lossless"),
                                                                               QStringLiteral("-z"), QStringLiteral("0")});
    const QByteArray animated = animation(
        toolPicture(folder, QStringLiteral("bounds-animated.webp"), QStringLiteral("img2webp"),
                    {QStringLiteral("-lossy"), QStringLiteral("%1/bounds.png"), QStringLiteral("%1/bounds-second.png"),
                     QStringLiteral("-o"), QStringLiteral("%1/bounds-animated.webp")}));
    QTest::addRow("WebP, lossy") << lossy << Outcome::transcoded << QSize(600, 600);
    QTest::addRow("WebP, lossless") << lossless << Outcome::transcoded << QSize(600, 600);
    QTest::addRow("WebP, animated") << animated << Outcome::transcoded << QSize(600, 600);
    QTest::addRow("WebP, lossy, claims 16383 x 16383") << withWebpSize(lossy, 16383, 16383).first(20000)
                                                       << Outcome::tooCostly << QSize();
    // Within the pixel bound, but a lossless picture is held whole as it decodes, beside its rows.
    QTest::addRow("WebP, lossless, claims 5000 x 5000") << withWebpSize(lossless, 5000, 5000).first(20000)
                                                        << Outcome::tooCostly << QSize();
    QTest::addRow("WebP, animated, a canvas of 20000 x 20000")
        << withWebpSize(animated, 20000, 20000).first(20000) << Outcome::tooCostly << QSize();
    QTest::addRow("WebP, lossy, cut to 60 %%") << cut(lossy, 0.6) << Outcome::unhandled << QSize();
    QTest::addRow("WebP, lossless, cut to 60 %%") << cut(lossless, 0.6) << Outcome::unhandled << QSize();
    QTest::addRow("WebP, animated, cut to 60 %%") << cut(animated, 0.6) << Outcome::unhandled << QSize();
}

void TestCoverTranscoder::gifAndWebpBounds()
{
    QFETCH(QByteArray, picture);
    QFETCH(Outcome, outcome);
    QFETCH(QSize, size);
    QVERIFY(picture.size() > 12);
    const CoverTranscoder::Result result = CoverTranscoder::toJpeg(picture, 80);
    QCOMPARE(result.outcome, outcome);
    if (outcome != Outcome::transcoded) {
        QVERIFY(result.jpeg.isEmpty());
        // What the transcoder leaves of these formats Qt's readers do not take either.
        if (outcome == Outcome::unhandled)
            QCOMPARE(CoverFallbackDecoder::decode(picture).outcome, FallbackOutcome::unreadable);
        return;
    }
    QBuffer buffer(const_cast<QByteArray *>(&result.jpeg));
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), size);
}

void TestCoverTranscoder::hugeEmbeddedCoversAreStored_data()
{
    QTest::addColumn<QString>("audioFormat");
    QTest::addColumn<QString>("pictureName");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("progressive");
    // 6000 x 6000 decodes to 144 MB, past Qt's 128 MB allocation limit.
    QTest::addRow("JPEG in FLAC") << QStringLiteral("flac") << QStringLiteral("big.jpg") << QStringLiteral("yuvj420p")
                                  << 6000 << false;
    QTest::addRow("PNG in FLAC") << QStringLiteral("flac") << QStringLiteral("big.png") << QStringLiteral("rgb24")
                                 << 6000 << false;
    QTest::addRow("JPEG in MP3") << QStringLiteral("mp3") << QStringLiteral("big.jpg") << QStringLiteral("yuvj420p")
                                 << 6000 << false;
    QTest::addRow("PNG in MP3") << QStringLiteral("mp3") << QStringLiteral("big.png") << QStringLiteral("rgb24") << 6000
                                << false;
    // Decoded from the coefficients of the whole picture, 96 MB of them without chroma
    // subsampling: within what decoding a cover may cost.
    QTest::addRow("progressive JPEG in MP3") << QStringLiteral("mp3") << QStringLiteral("progressive.jpg")
                                             << QStringLiteral("yuvj444p") << 4000 << true;
}

void TestCoverTranscoder::hugeEmbeddedCoversAreStored()
{
    QFETCH(QString, audioFormat);
    QFETCH(QString, pictureName);
    QFETCH(QString, pixelFormat);
    QFETCH(int, side);
    QFETCH(bool, progressive);
    QDir(coverFolder()).removeRecursively();
    const QString source = QStringLiteral("smptebars=size=%1x%1").arg(side);
    const QByteArray picture = ffmpegPicture(m_pictures.path(), pictureName, source, pixelFormat, progressive);
    QVERIFY(!picture.isEmpty());
    const QString song = songWithCover(QStringLiteral("song.") + audioFormat, QStringLiteral("Big Covers"),
                                       QStringLiteral("Six Thousand"), picture);
    QVERIFY(!song.isEmpty());

    MusicFileScanner scanner;
    const std::optional<Song> read = scanner.extractMetadata(song);
    QVERIFY(read);
    QCOMPARE(read->coverImagePath(), QStringLiteral("Big_Covers_Six_Thousand.jpg"));
    // Stored as ever: a JPEG of the picture's own size.
    QImageReader stored(coverFolder() + QLatin1Char('/') + read->coverImagePath());
    QCOMPARE(stored.format(), QByteArray("jpeg"));
    QCOMPARE(stored.size(), QSize(side, side));
    // The bars are where they were: compared with ffmpeg's own reduction of the picture.
    stored.setScaledSize(QSize(120, 120));
    const QImage small = stored.read();
    const QString reference = m_pictures.filePath(QStringLiteral("reference.png"));
    QString error;
    QVERIFY2(AudioFixtures::run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-i"), m_pictures.filePath(pictureName), QStringLiteral("-vf"),
                                 QStringLiteral("scale=120:120"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                 reference},
                                &error),
             qPrintable(error));
    const double difference = meanDifference(small, QImage(reference));
    QVERIFY2(difference < 6.0, qPrintable(QString::number(difference)));
}

// Compressed text chunks hold no pixels, and are read by no decoder on a cover's way: each would
// inflate to almost 8 MB (bench_covers' BM_ScanByTextChunks times them). Before the image data or
// after it, in a picture the transcoder reads or one left to Qt's reader, the cover shows.
void TestCoverTranscoder::coversWithTextChunksShow_data()
{
    QTest::addColumn<QString>("audioFormat");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QImage>("shown");
    const QImage colours = pattern(QImage::Format_RGB32);
    const QByteArray plain = written(colours, "png");
    const QByteArray interlaced = AudioFixtures::interlacedPng(colours);
    const QByteArray zTXt = AudioFixtures::zeroTextChunk("zTXt").repeated(50);
    const QByteArray iTXt = AudioFixtures::zeroTextChunk("iTXt").repeated(50);
    using AudioFixtures::withPngChunks;
    struct Cover
    {
        QByteArray name;
        QByteArray picture;
        QImage shown;
    };
    std::vector<Cover> covers = {
        {"zTXt before the pixels", withPngChunks(plain, zTXt, true), colours},
        {"compressed iTXt before the pixels", withPngChunks(plain, iTXt, true), colours},
        {"zTXt after the pixels", withPngChunks(plain, zTXt, false), colours},
        // Interlaced rows are decoded by Qt's reader, which reads the chunks after them too.
        {"interlaced, zTXt before the pixels", withPngChunks(interlaced, zTXt, true), colours},
        {"interlaced, zTXt after the pixels", withPngChunks(interlaced, zTXt, false), colours},
        {"interlaced, compressed iTXt after the pixels", withPngChunks(interlaced, iTXt, false), colours},
        // Damaged for the transcoder, and decoded by Qt's reader.
        {"a window too small, zTXt before and iTXt after the pixels",
         withSmallWindow(withPngChunks(withPngChunks(plain, zTXt, true), iTXt, false)), colours},
    };
    // libpng takes the first tRNS before the image data and warns of every other, and of each PLTE
    // after the image data of a picture that had none before it, which Qt's reader prints, a line
    // each: a few hundred thousand of them took seconds.
    const std::pair<const char *, QImage> kinds[] = {
        {"grey", pattern(QImage::Format_Grayscale8)}, {"RGB", colours}, {"palette", blocks()}};
    const QByteArray palette = AudioFixtures::pngChunk("PLTE", QByteArray(12, '\x10'));
    for (const auto &[kind, image] : kinds) {
        const QByteArray png = AudioFixtures::interlacedPng(image);
        const QByteArray transparencies = transparency(image, Transparent::nothing).repeated(300'000);
        for (const bool before : {true, false}) {
            const QByteArray where = before ? " before the pixels" : " after the pixels";
            covers.push_back({"interlaced " + QByteArray(kind) + ", repeated tRNS" + where,
                              withPngChunks(png, transparencies, before), image});
        }
        if (image.format() != QImage::Format_Indexed8)
            covers.push_back({"interlaced " + QByteArray(kind) + ", repeated PLTE after the pixels",
                              withPngChunks(png, palette.repeated(300'000), false), image});
    }
    // An interlaced picture is stored as the same picture without interlacing is: in the colours
    // under its transparency, which a JPEG cannot hold.
    for (const TransparentCover &cover : transparentCovers())
        covers.push_back({"interlaced " + QByteArray(cover.name) + ", white transparent", cover.png(true),
                          transcoded(cover.png(false))});
    // Its rows are all a cover's compressed image data holds: what runs on past them goes unread.
    covers.push_back({"image data running on past the rows", AudioFixtures::withImageDataRunningOn(plain, runOnZeros),
                      colours});
    covers.push_back({"interlaced, image data running on past the rows",
                      AudioFixtures::withImageDataRunningOn(interlaced, runOnZeros), colours});
    for (const char *audioFormat : {"mp3", "flac"}) {
        for (const Cover &cover : covers)
            QTest::addRow("%s, %s", audioFormat, cover.name.constData())
                << QString::fromLatin1(audioFormat) << cover.picture << cover.shown;
    }
}

void TestCoverTranscoder::coversWithTextChunksShow()
{
    QFETCH(QString, audioFormat);
    QFETCH(QByteArray, picture);
    QFETCH(QImage, shown);
    QVERIFY(!picture.isEmpty());
    QDir(coverFolder()).removeRecursively();
    const QString song = songWithCover(QStringLiteral("text.") + audioFormat, QStringLiteral("Text"),
                                       QStringLiteral("Chunks"), picture);
    QVERIFY(!song.isEmpty());

    MusicFileScanner scanner;
    std::optional<Song> read;
    QtMessageCount messages;
    const QStringList lines = ConsoleCapture::linesOf([&] { read = scanner.extractMetadata(song); });
    // Whatever the chunks hold, no line of their own.
    QVERIFY2(messages.messages() + lines.size() <= 2,
             qPrintable(QStringLiteral("%1 messages, and %2").arg(messages.messages()).arg(lines.join(u'\n'))));
    QVERIFY(read);
    QCOMPARE(read->coverImagePath(), QStringLiteral("Text_Chunks.jpg"));
    QImageReader stored(coverFolder() + QLatin1Char('/') + read->coverImagePath());
    QCOMPARE(stored.format(), QByteArray("jpeg"));
    const QImage image = stored.read();
    QCOMPARE(image.size(), QSize(96, 64));
    const double difference = meanDifference(image, shown);
    QVERIFY2(difference < 4.0, qPrintable(QString::number(difference)));
}

void TestCoverTranscoder::damagedPicturesFailCleanly_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<Outcome>("outcome");
    // Damage past the first buffer of the output: 600 x 600 of noise writes some 300 KB of JPEG.
    const QImage picture = noise(600);
    const QByteArray png = written(picture, "png");
    QTest::addRow("PNG cut to 60 %%") << cut(png, 0.6) << Outcome::unhandled;
    QTest::addRow("PNG, bytes flipped at 50 %%") << flipped(png, 0.5) << Outcome::unhandled;
    QTest::addRow("PNG, bytes flipped at 95 %%") << flipped(png, 0.95) << Outcome::unhandled;
    // The checksum of the chunk that ends the rows is read; the chunks that run on past them are not.
    QTest::addRow("PNG, its last chunk damaged") << withLastImageDataDamaged(png) << Outcome::unhandled;
    QTest::addRow("PNG, image data running on past the rows to a damaged chunk")
        << withLastImageDataDamaged(AudioFixtures::withImageDataRunningOn(png, runOnZeros)) << Outcome::transcoded;
    // libjpeg reads a damaged scan on as grey, as Qt's reader does: the picture still comes out.
    const QByteArray jpeg = written(picture, "jpeg"), progressive = written(picture, "jpeg", true);
    QTest::addRow("JPEG cut to 60 %%") << cut(jpeg, 0.6) << Outcome::transcoded;
    QTest::addRow("JPEG, bytes flipped at 50 %%") << flipped(jpeg, 0.5) << Outcome::transcoded;
    QTest::addRow("progressive JPEG cut to 60 %%") << cut(progressive, 0.6) << Outcome::transcoded;
    QTest::addRow("progressive JPEG, bytes flipped at 50 %%") << flipped(progressive, 0.5) << Outcome::transcoded;
}

void TestCoverTranscoder::damagedPicturesFailCleanly()
{
    QFETCH(QByteArray, picture);
    QFETCH(Outcome, outcome);
    CoverTranscoder::Result result = CoverTranscoder::toJpeg(picture, 80);
    QCOMPARE(result.outcome, outcome);
    if (outcome != Outcome::transcoded) {
        QVERIFY(result.jpeg.isEmpty());
        return;
    }
    QBuffer buffer(&result.jpeg);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.read().size(), QSize(600, 600));
}

void TestCoverTranscoder::costlyPicturesAreRefused_data()
{
    QTest::addColumn<QByteArray>("picture");
    // Small files whose headers alone decide what decoding them would take.
    QTest::addRow("progressive, declares 10000 x 10000")
        << AudioFixtures::withJpegFrameSize(written(pattern(QImage::Format_RGB32), "jpeg", true), 10000, 10000);
    // Qt's reader would take this one whole: 95 MB of grey pixels, and 190 MB of coefficients.
    QTest::addRow("progressive grey, declares 10000 x 10000")
        << AudioFixtures::withJpegFrameSize(written(pattern(QImage::Format_Grayscale8), "jpeg", true), 10000, 10000);
    QTest::addRow("progressive CMYK, 6000 x 6000") << cmykProgressiveHeader(6000);
    QTest::addRow("baseline, declares 12000 x 12000")
        << AudioFixtures::withJpegFrameSize(written(pattern(QImage::Format_RGB32), "jpeg"), 12000, 12000);
    QTest::addRow("PNG, declares 12000 x 12000")
        << withPngSize(written(pattern(QImage::Format_RGB32), "png"), 12000, 12000);
}

void TestCoverTranscoder::costlyPicturesAreRefused()
{
    QFETCH(QByteArray, picture);
    QVERIFY(!picture.isEmpty());
    QVERIFY(picture.size() < 32 * 1024);
    const CoverTranscoder::Result result = CoverTranscoder::toJpeg(picture, 80);
    QCOMPARE(result.outcome, Outcome::tooCostly);
    QVERIFY(result.jpeg.isEmpty());
}

void TestCoverTranscoder::costlyEmbeddedCoverGetsThePlaceholder_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addRow("progressive, declares 10000 x 10000")
        << AudioFixtures::withJpegFrameSize(written(pattern(QImage::Format_RGB32), "jpeg", true), 10000, 10000);
    // 130 MB of pixels, within Qt's allocation limit: only the refusal keeps the scan from decoding
    // it whole, at 195 MB of coefficients besides.
    const QByteArray fullColour = ffmpegPicture(m_pictures.path(), QStringLiteral("small-progressive.jpg"),
                                                QStringLiteral("smptebars=size=64x48"), QStringLiteral("yuvj444p"),
                                                true);
    QTest::addRow("progressive, no subsampling, declares 5700 x 5700")
        << AudioFixtures::withJpegFrameSize(fullColour, 5700, 5700);
    QTest::addRow("progressive, 24997 scans") << withScans(written(pattern(QImage::Format_RGB32), "jpeg", true), 24997);
    QTest::addRow("progressive, 24997 scans, a stray byte after the start")
        << withScans(written(pattern(QImage::Format_RGB32), "jpeg", true), 24997).insert(2, '\0');
    // Within the pixel bound, and 256 MB as Qt's reader would decode it (four bytes a pixel): past
    // its allocation limit, which refuses it with a line of Qt's own that names no cover.
    QTest::addRow("interlaced PNG, declares 8000 x 8000")
        << withPngSize(AudioFixtures::interlacedPng(pattern(QImage::Format_RGB32)), 8000, 8000);
    // Not interlaced, but its rows do not decode: it is left to Qt's reader all the same.
    QTest::addRow("PNG, declares 8000 x 8000") << withPngSize(written(pattern(QImage::Format_RGB32), "png"), 8000, 8000);
}

// A picture refused for its format rather than its size is no cover, and no line says it is too
// large: vector pictures, drawn at their own size at a cost no pixel count bounds, whatever they
// show, and a GIF or WebP the transcoder cannot read, which Qt's readers are not asked to read.
void TestCoverTranscoder::refusedFormatGetsThePlaceholderSilently_data()
{
    QTest::addColumn<QByteArray>("picture");
    const QByteArray layered = AudioFixtures::layeredSvg(400, 20);
    QTest::addRow("SVG") << layered;
    QTest::addRow("compressed SVG") << AudioFixtures::gzipped(m_pictures.path(), layered);
    QTest::addRow("SVG showing a JPEG of 24997 scans")
        << AudioFixtures::svgShowing(withScans(written(pattern(QImage::Format_RGB32), "jpeg", true), 24997), 96);
    QByteArray noColourTable = ffmpegPicture(m_pictures.path(), QStringLiteral("no-table.gif"),
                                             QStringLiteral("smptebars=size=64x48"), QStringLiteral("pal8"));
    noColourTable[10] = char(noColourTable[10] & 0x7F);
    QTest::addRow("GIF without a colour table") << noColourTable;
    QTest::addRow("GIF cut in its header") << QByteArray("GIF89a\x40\x00\x30", 9);
    QTest::addRow("WebP cut short") << QByteArray("RIFF\x40\x00\x00\x00WEBPVP8 ", 16);
}

void TestCoverTranscoder::refusedFormatGetsThePlaceholderSilently()
{
    QFETCH(QByteArray, picture);
    expectPlaceholder(picture, {});
}

// Each scan of a progressive picture is a pass over its blocks, however little it holds: past the
// bound the picture is refused before the scan after it is read, and a CMYK one, which is left to
// Qt's reader, is not handed on either.
void TestCoverTranscoder::picturesOfManyScansAreRefused_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<Outcome>("outcome");
    const QByteArray colour = written(pattern(QImage::Format_RGB32), "jpeg", true);
    const QByteArray grey = written(pattern(QImage::Format_Grayscale8), "jpeg", true);
    const QByteArray cmyk = cmykJpeg();
    constexpr int bound = CoverTranscoder::maxScans;
    QTest::addRow("colour, as written") << colour << Outcome::transcoded;
    QTest::addRow("colour, at the bound") << withScans(colour, bound) << Outcome::transcoded;
    QTest::addRow("colour, one past") << withScans(colour, bound + 1) << Outcome::tooCostly;
    QTest::addRow("colour, 24997 scans") << withScans(colour, 24997) << Outcome::tooCostly;
    QTest::addRow("grey, at the bound") << withScans(grey, bound) << Outcome::transcoded;
    QTest::addRow("grey, one past") << withScans(grey, bound + 1) << Outcome::tooCostly;
    QTest::addRow("CMYK, at the bound") << withScans(cmyk, bound) << Outcome::unhandled;
    QTest::addRow("CMYK, one past") << withScans(cmyk, bound + 1) << Outcome::tooCostly;
    // libjpeg, and Qt's reader with it, skip stray bytes between the start marker and the next one:
    // such a picture is a JPEG all the same, bounded as any other.
    const auto strayByte = [](QByteArray jpeg) { return jpeg.insert(2, '\0'); };
    QTest::addRow("colour, a stray byte after the start") << strayByte(colour) << Outcome::transcoded;
    QTest::addRow("colour, a stray byte, one past") << strayByte(withScans(colour, bound + 1)) << Outcome::tooCostly;
    QTest::addRow("colour, a stray byte, 24997 scans") << strayByte(withScans(colour, 24997)) << Outcome::tooCostly;
    QTest::addRow("CMYK, a stray byte, one past") << strayByte(withScans(cmyk, bound + 1)) << Outcome::tooCostly;
}

void TestCoverTranscoder::picturesOfManyScansAreRefused()
{
    QFETCH(QByteArray, picture);
    QFETCH(Outcome, outcome);
    QVERIFY(scanCount(picture) > 1);
    const CoverTranscoder::Result result = CoverTranscoder::toJpeg(picture, 80);
    QCOMPARE(result.outcome, outcome);
    if (outcome == Outcome::transcoded)
        QCOMPARE(QImage::fromData(result.jpeg).size(), QSize(96, 64));
    // What is left to Qt's reader is a picture it reads.
    if (outcome == Outcome::unhandled)
        QCOMPARE(QImage::fromData(picture).size(), QSize(96, 64));
}

// What the transcoder leaves (or does not know) goes to Qt's reader only in formats whose cost the
// pixel bound covers, read by the reader that was checked; anything else Qt has a plugin for is
// refused, and bytes no reader takes are no picture.
void TestCoverTranscoder::qtReadsOnlyFormatsItsBoundsCover_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<FallbackOutcome>("outcome");
    const QByteArray bmp = written(pattern(QImage::Format_RGB32), "bmp");
    QTest::addRow("BMP") << bmp << FallbackOutcome::decoded;
    const QByteArray interlaced = AudioFixtures::interlacedPng(pattern(QImage::Format_RGB32));
    QTest::addRow("interlaced PNG") << interlaced << FallbackOutcome::decoded;
    // Read without its text chunks, which hold no pixels.
    const QByteArray texts = AudioFixtures::zeroTextChunk("zTXt") + AudioFixtures::zeroTextChunk("iTXt");
    const auto withTexts = [&texts](const QByteArray &png) {
        return AudioFixtures::withPngChunks(AudioFixtures::withPngChunks(png, texts, true), texts, false);
    };
    QTest::addRow("interlaced PNG, text before and after the pixels") << withTexts(interlaced)
                                                                      << FallbackOutcome::decoded;
    QTest::addRow("interlaced PNG, image data running on past the rows")
        << AudioFixtures::withImageDataRunningOn(interlaced, runOnZeros) << FallbackOutcome::decoded;
    QTest::addRow("interlaced PNG, the end of its image data apart") << withImageDataEndApart(interlaced)
                                                                     << FallbackOutcome::decoded;
    QTest::addRow("interlaced PNG, image data running on past the rows to a damaged chunk")
        << withLastImageDataDamaged(AudioFixtures::withImageDataRunningOn(interlaced, runOnZeros))
        << FallbackOutcome::decoded;
    // What the rows need is read all the same.
    QTest::addRow("interlaced PNG, its image data damaged") << withLastImageDataDamaged(interlaced)
                                                            << FallbackOutcome::unreadable;
    QTest::addRow("PNG of a window too small, text before and after the pixels")
        << withSmallWindow(withTexts(written(pattern(QImage::Format_RGB32), "png"))) << FallbackOutcome::decoded;
    QTest::addRow("CMYK JPEG") << cmykJpeg() << FallbackOutcome::decoded;
    // Within what Qt's BMP reader takes (16384 x 16384), past what a cover may have.
    QTest::addRow("BMP, declares 12000 x 12000") << withBmpSize(bmp, 12000, 12000) << FallbackOutcome::tooCostly;
    // What Qt's reader would allocate, counted as it counts it: at least four bytes a pixel, eight
    // for 16-bit PNG. At its limit (128 MiB) the picture goes to Qt's reader, which finds its pixels
    // missing; one row past it, the picture is refused before anything is read.
    QTest::addRow("interlaced PNG, declares 8192 x 4096") << withPngSize(interlaced, 8192, 4096)
                                                          << FallbackOutcome::unreadable;
    QTest::addRow("interlaced PNG, declares 8192 x 4097") << withPngSize(interlaced, 8192, 4097)
                                                          << FallbackOutcome::tooCostly;
    QTest::addRow("grey PNG, declares 8192 x 4097")
        << withPngSize(written(pattern(QImage::Format_Grayscale8), "png"), 8192, 4097) << FallbackOutcome::tooCostly;
    const QByteArray deep = written(pattern(QImage::Format_RGBX64), "png");
    QTest::addRow("16-bit PNG, declares 8192 x 2048") << withPngSize(deep, 8192, 2048) << FallbackOutcome::unreadable;
    QTest::addRow("16-bit PNG, declares 8192 x 2049") << withPngSize(deep, 8192, 2049) << FallbackOutcome::tooCostly;
    QTest::addRow("BMP, declares 8192 x 4097") << withBmpSize(bmp, 8192, 4097) << FallbackOutcome::tooCostly;
    QTest::addRow("CMYK JPEG, declares 6000 x 6000")
        << AudioFixtures::withJpegFrameSize(cmykJpeg(false), 6000, 6000) << FallbackOutcome::tooCostly;
    // Formats refused for what they are, not for their size: no picture.
    QByteArray gifWithoutTable = ffmpegPicture(m_pictures.path(), QStringLiteral("bars.gif"),
                                               QStringLiteral("smptebars=size=64x48"), QStringLiteral("pal8"));
    gifWithoutTable[10] = char(gifWithoutTable[10] & 0x7F);
    QTest::addRow("GIF the transcoder leaves") << gifWithoutTable << FallbackOutcome::unreadable;
    const QByteArray svg = AudioFixtures::layeredSvg(96, 2);
    QTest::addRow("SVG") << svg << FallbackOutcome::unreadable;
    QTest::addRow("compressed SVG") << AudioFixtures::gzipped(m_pictures.path(), svg) << FallbackOutcome::unreadable;
    QTest::addRow("SVG after an XML declaration") << QByteArray("<?xml version=\"1.0\"?>\n" + svg)
                                                  << FallbackOutcome::unreadable;
    QTest::addRow("SVG showing a JPEG") << AudioFixtures::svgShowing(written(pattern(QImage::Format_RGB32), "jpeg"), 96)
                                        << FallbackOutcome::unreadable;
    QTest::addRow("not a picture") << QByteArray("just some text") << FallbackOutcome::unreadable;
}

void TestCoverTranscoder::qtReadsOnlyFormatsItsBoundsCover()
{
    QFETCH(QByteArray, picture);
    QFETCH(FallbackOutcome, outcome);
    QVERIFY(!picture.isEmpty());
    QVERIFY(CoverTranscoder::toJpeg(picture, 80).outcome == Outcome::unhandled);
    const CoverFallbackDecoder::Result result = CoverFallbackDecoder::decode(picture);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.image.isNull(), outcome != FallbackOutcome::decoded);
    if (outcome == FallbackOutcome::decoded)
        QVERIFY2(meanDifference(result.image, pattern(QImage::Format_RGB32)) < 4.0,
                 qPrintable(QString::number(meanDifference(result.image, pattern(QImage::Format_RGB32)))));
}

// Qt's reader shows the colours stored under a tRNS chunk, as the transcoder does and as the JPEG
// stored keeps them: it reads none. Its reader would otherwise read a 16-bit RGB picture's rows at
// the wrong width, and blacken a grey level marked transparent. However many tRNS chunks a picture
// holds, and wherever, none is a line on the console.
void TestCoverTranscoder::qtReadsTheColoursUnderTransparency_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QImage>("colours");
    for (const TransparentCover &cover : transparentCovers())
        QTest::addRow("%s", cover.name) << cover.png(true) << cover.colours();

    using AudioFixtures::pngChunk;
    using AudioFixtures::withPngChunks;
    const QImage grey = pattern(QImage::Format_Grayscale8), colours = pattern(QImage::Format_RGB888),
                 palette = blocks();
    const QByteArray greyPng = AudioFixtures::interlacedPng(grey), colourPng = AudioFixtures::interlacedPng(colours),
                     palettePng = AudioFixtures::interlacedPng(palette);
    const QByteArray greyClear = transparency(grey, Transparent::firstPixel),
                     colourClear = transparency(colours, Transparent::firstPixel),
                     paletteClear = transparency(palette, Transparent::firstPixel);
    const auto repeated = [](const QByteArray &chunk) { return chunk.repeated(1000); };
    QByteArray badChecksum = greyClear;
    badChecksum.back() = char(badChecksum.back() ^ 1);
    QTest::addRow("grey, after ones of the wrong size")
        << withPngChunks(greyPng, repeated(pngChunk("tRNS", QByteArray(3, '\0'))) + greyClear, true) << grey;
    QTest::addRow("grey, after ones with a bad checksum")
        << withPngChunks(greyPng, repeated(badChecksum) + greyClear, true) << grey;
    QTest::addRow("grey, before others")
        << withPngChunks(greyPng, greyClear + repeated(transparency(grey, Transparent::nothing)), true) << grey;
    QTest::addRow("grey, only after the pixels") << withPngChunks(greyPng, repeated(greyClear), false) << grey;
    QTest::addRow("RGB, after ones of a grey's size")
        << withPngChunks(colourPng, repeated(pngChunk("tRNS", QByteArray(2, '\0'))) + colourClear, true) << colours;
    QTest::addRow("palette, after ones before the palette")
        << withPngChunks(AudioFixtures::withPngChunksBefore(palettePng, "PLTE", repeated(paletteClear)), paletteClear,
                         true)
        << palette;
    QTest::addRow("palette, after ones of more entries than the palette has")
        << withPngChunks(palettePng, repeated(pngChunk("tRNS", QByteArray(5, '\x40'))) + paletteClear, true)
        << palette;
}

void TestCoverTranscoder::qtReadsTheColoursUnderTransparency()
{
    QFETCH(QByteArray, picture);
    QFETCH(QImage, colours);
    QVERIFY(!picture.isEmpty());
    QVERIFY(CoverTranscoder::toJpeg(picture, 80).outcome == Outcome::unhandled);
    QtMessageCount messages;
    const CoverFallbackDecoder::Result result = CoverFallbackDecoder::decode(picture);
    QCOMPARE(messages.messages(), 0);
    QCOMPARE(result.outcome, FallbackOutcome::decoded);
    // Sixteen bits a sample round to eight within one.
    const int difference = maxDifference(result.image, colours);
    QVERIFY2(difference <= 1, qPrintable(QString::number(difference)));
}

// The transcoder reads the same pictures, without interlacing, in the same colours: what the scan
// stores of an interlaced one is compared with what it stores of these.
void TestCoverTranscoder::theTranscoderReadsTheColoursUnderTransparency_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QImage>("colours");
    for (const TransparentCover &cover : transparentCovers())
        QTest::addRow("%s", cover.name) << cover.png(false) << cover.colours();
}

void TestCoverTranscoder::theTranscoderReadsTheColoursUnderTransparency()
{
    QFETCH(QByteArray, picture);
    QFETCH(QImage, colours);
    const QImage stored = transcoded(picture);
    QCOMPARE(stored.size(), colours.size());
    QVERIFY2(meanDifference(stored, colours) < 4.0, qPrintable(QString::number(meanDifference(stored, colours))));
}

void TestCoverTranscoder::costlyEmbeddedCoverGetsThePlaceholder()
{
    QFETCH(QByteArray, picture);
    expectPlaceholder(picture, {QStringLiteral("封面图片过大，已跳过: Bomb_Cover.jpg")});
}

// A song with the picture as its cover gets the placeholder, with the console lines given and no
// file in the cover cache.
void TestCoverTranscoder::expectPlaceholder(const QByteArray &picture, const QStringList &lines)
{
    QDir(coverFolder()).removeRecursively();
    const QString song = songWithCover(QStringLiteral("bomb.mp3"), QStringLiteral("Bomb"), QStringLiteral("Cover"),
                                       picture);
    QVERIFY(!song.isEmpty());

    MusicFileScanner scanner;
    ConsoleCapture console;
    const std::optional<Song> read = scanner.extractMetadata(song);
    QCOMPARE(console.finish(), lines);
    QVERIFY(read);
    QCOMPARE(read->coverImagePath(), Song::defaultCover);
    QVERIFY(QDir(coverFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TestCoverTranscoder)
#include "tst_covertranscoder.moc"
