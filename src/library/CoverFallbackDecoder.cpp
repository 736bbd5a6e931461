#include "CoverFallbackDecoder.h"

#include "CoverTranscoder.h"
#include "PngPixelData.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace CoverFallbackDecoder {

namespace {
// Whether Qt's reader of the format (as QImageReader names it) may decode a cover. GIF and WebP
// are the transcoder's own: what it leaves of them is damaged.
bool isBounded(const QByteArray &format)
{
    // JPEG reaches Qt's reader only after the transcoder checked its pixels, its coefficients and
    // its scans; PNG after it checked its pixels (interlacing adds seven passes over them, no
    // more), and without the chunks that hold no pixels; BMP, run-length coded or not, is read in
    // one pass over its pixels and bytes. What JPEG's reader keeps besides (comments, Exif and ICC
    // segments) is copied, never inflated, and BMP holds nothing compressed but its pixels.
    return format == "jpeg" || format == "png" || format == "bmp";
}

// What Qt's reader counts against its allocation limit for the picture it would make
// (QImageIOHandler::allocateImage): at least 32 bits a pixel whatever the format, in rows padded to
// 32 bits. A format the reader does not tell counts as the widest these readers make (64 bits a
// pixel, for a 16-bit PNG).
qint64 qtImageBytes(QSize size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = (qint64(size.width()) * std::max(bits, 32) + 31) / 32 * 4;
    return bytesPerLine * size.height();
}

// The most a decoded picture may hold: the transcoder's bound, or Qt's allocation limit where that
// is lower (QT_IMAGEIO_MAXALLOC; 0 sets none). Past Qt's limit its reader refuses the picture with a
// line of its own that names no cover.
qint64 decodeBound()
{
    const qint64 qtLimit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return qtLimit > 0 ? std::min(qtLimit, CoverTranscoder::maxDecodeBytes) : CoverTranscoder::maxDecodeBytes;
}

// The picture `reader` holds, once its cost is checked. A PNG whose compressed rows run on past
// their end is read from its rows alone, by a reader of its own: the reader checked would inflate
// all that follows them. Its header is the same, and so is the cost.
QImage readChecked(QImageReader &reader, const QByteArray &bytes)
{
    const std::optional<QByteArray> ended =
        reader.format() == "png" ? PngPixelData::endedAtRows(bytes) : std::nullopt;
    if (!ended)
        return reader.read();
    QBuffer buffer;
    buffer.setData(*ended);
    buffer.open(QIODevice::ReadOnly);
    QImageReader endedReader(&buffer, "png");
    endedReader.setAutoDetectImageFormat(false);
    return endedReader.read();
}
} // namespace

Result decode(const QByteArray &picture)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1A\n", 8);
    const QByteArray bytes = picture.startsWith(pngSignature) ? PngPixelData::pixelChunks(picture) : picture;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // One reader decides the format, reads the size and decodes: the format checked is the one
    // that decodes.
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return {Outcome::unreadable, {}};
    // A format refused for what it is, not for its size, is no picture here.
    if (!isBounded(format))
        return {Outcome::unreadable, {}};
    const QSize size = reader.size();
    if (!size.isValid())
        return {Outcome::unreadable, {}};
    if (qint64(size.width()) * size.height() > CoverTranscoder::maxPixels
        || qtImageBytes(size, reader.imageFormat()) > decodeBound())
        return {Outcome::tooCostly, {}};
    QImage image = readChecked(reader, bytes);
    if (image.isNull())
        return {Outcome::unreadable, {}};
    return {Outcome::decoded, std::move(image)};
}

} // namespace CoverFallbackDecoder
