#include "CoverFallbackDecoder.h"

#include "CoverTranscoder.h"

#include <QBuffer>
#include <QImageReader>

namespace CoverFallbackDecoder {

namespace {
// Whether Qt's reader of the format (as QImageReader names it) may decode a cover.
bool isBounded(const QByteArray &format)
{
    // JPEG reaches Qt's reader only after the transcoder checked its pixels, its coefficients and
    // its scans; PNG after it checked its pixels (interlacing adds seven passes over them, no
    // more); BMP, run-length coded or not, is read in one pass over its pixels and bytes.
    return format == "jpeg" || format == "png" || format == "bmp";
}
} // namespace

Result decode(const QByteArray &picture)
{
    QBuffer buffer;
    buffer.setData(picture);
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
    if (qint64(size.width()) * size.height() > CoverTranscoder::maxPixels)
        return {Outcome::tooCostly, {}};
    QImage image = reader.read();
    if (image.isNull())
        return {Outcome::unreadable, {}};
    return {Outcome::decoded, std::move(image)};
}

} // namespace CoverFallbackDecoder
