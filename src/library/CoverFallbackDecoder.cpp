#include "CoverFallbackDecoder.h"

#include "CoverTranscoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace CoverFallbackDecoder {

namespace {
// Whether Qt's reader of the format (as QImageReader names it) may decode a cover.
bool isBounded(const QByteArray &format)
{
    // JPEG reaches Qt's reader only after the transcoder checked its pixels, its coefficients and
    // its scans; PNG after it checked its pixels (interlacing adds seven passes over them, no
    // more), and without the chunks that hold no pixels; BMP, run-length coded or not, is read in
    // one pass over its pixels and bytes. What JPEG's reader keeps besides (comments, Exif and ICC
    // segments) is copied, never inflated, and BMP holds nothing compressed but its pixels.
    return format == "jpeg" || format == "png" || format == "bmp";
}

constexpr qsizetype pngSignatureBytes = 8, chunkLengthBytes = 4, chunkTypeBytes = 4, chunkCrcBytes = 4;

// What came before a tRNS chunk that tells whether libpng takes it.
struct TransparencyContext
{
    int colourType = -1; // -1 before the header
    int bitDepth = 0;
    qint64 paletteEntries = 0; // none before the palette
    bool taken = false;
};

// Whether libpng takes the tRNS chunk as the picture's transparency (png_handle_tRNS): the first
// of the size its colour type needs, before the image data, with a sound checksum: two bytes of grey
// level, six of colour, or in a palette picture, after the palette, one for each of at most as
// many entries as the palette holds. Any other it passes over with a warning, which Qt prints. One
// before the header is kept: libpng fails on it there, as it would on the whole picture.
bool takesTransparency(const TransparencyContext &context, QByteArrayView chunk)
{
    if (context.colourType < 0)
        return true;
    if (context.taken)
        return false;
    const qsizetype length = chunk.size() - (chunkLengthBytes + chunkTypeBytes + chunkCrcBytes);
    bool fits = false;
    switch (context.colourType) {
    case 0: // grey
        fits = length == 2;
        break;
    case 2: // RGB
        fits = length == 6;
        break;
    case 3: // palette
        fits = length > 0 && length <= context.paletteEntries;
        break;
    default: // a picture with its own alpha channel takes none
        break;
    }
    if (!fits)
        return false;
    // The checksum covers the type and the body.
    const QByteArrayView checked = chunk.sliced(chunkLengthBytes, chunkTypeBytes + length);
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(checked.data()),
                            uInt(checked.size()));
    return crc == qFromBigEndian<quint32>(chunk.data() + chunk.size() - chunkCrcBytes);
}

// The PNG with only the chunks that make its pixels, as the transcoder reads them: the critical ones
// (IHDR, PLTE, IDAT, IEND) and tRNS, up to the first IEND, after which nothing is read. Qt's reader
// inflates every compressed text chunk and ICC profile, before the image data and after it, up to
// 8 MB each: 200 of them in 1.5 MB held the scan for seconds. And libpng warns of each tRNS it does
// not take, and of each PLTE past the image data, which Qt prints, a line each: a million of them
// held the scan for seconds too. So only the tRNS that libpng takes is kept, and no PLTE past the
// image data, which libpng passes over or fails on. Chunks are copied whole, checksums and order
// kept. A chunk that runs past the end is left out with all after it: Qt's reader fails at the end
// of the bytes as it would have at that chunk, where libpng would first have allocated all its
// length claims, up to 2 GB.
QByteArray pixelChunks(const QByteArray &png)
{
    constexpr qsizetype framing = chunkLengthBytes + chunkTypeBytes + chunkCrcBytes;
    QByteArray kept = png.first(pngSignatureBytes);
    TransparencyContext transparency;
    bool pastPixels = false;
    qsizetype at = pngSignatureBytes;
    while (png.size() - at >= framing) {
        const qint64 length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > png.size() - at - framing)
            break;
        const QByteArrayView chunk(png.constData() + at, framing + length);
        const QByteArrayView type = chunk.sliced(chunkLengthBytes, chunkTypeBytes);
        const QByteArrayView body = chunk.sliced(chunkLengthBytes + chunkTypeBytes, length);
        bool keep = false;
        if (type == "tRNS") {
            keep = !pastPixels && takesTransparency(transparency, chunk);
            transparency.taken |= keep;
        } else if (type == "PLTE") {
            keep = !pastPixels;
        } else {
            // Bit 5 of the first letter marks an ancillary chunk.
            keep = (type[0] & 0x20) == 0;
        }
        if (keep)
            kept.append(chunk);
        if (type == "IEND")
            break;
        if (type == "IHDR" && transparency.colourType < 0 && length == 13) {
            transparency.bitDepth = quint8(body[8]);
            transparency.colourType = quint8(body[9]);
        } else if (type == "PLTE" && !pastPixels && transparency.colourType == 3) {
            // libpng keeps no more entries than the bit depth can index.
            transparency.paletteEntries = std::min<qint64>(length / 3, qint64(1) << std::min(transparency.bitDepth, 8));
        }
        pastPixels |= type == "IDAT";
        at += chunk.size();
    }
    return kept;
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
} // namespace

Result decode(const QByteArray &picture)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1A\n", 8);
    QBuffer buffer;
    buffer.setData(picture.startsWith(pngSignature) ? pixelChunks(picture) : picture);
    buffer.open(QIODevice::ReadOnly);
    // One reader decides the format, reads the size and decodes: the format checked is the one
    // that decodes.
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return {Outcome::unreadable, {}};
    if (!isBounded(format))
        return {Outcome::tooCostly, {}};
    const QSize size = reader.size();
    if (!size.isValid())
        return {Outcome::unreadable, {}};
    if (qint64(size.width()) * size.height() > CoverTranscoder::maxPixels
        || qtImageBytes(size, reader.imageFormat()) > decodeBound())
        return {Outcome::tooCostly, {}};
    QImage image = reader.read();
    if (image.isNull())
        return {Outcome::unreadable, {}};
    return {Outcome::decoded, std::move(image)};
}

} // namespace CoverFallbackDecoder
