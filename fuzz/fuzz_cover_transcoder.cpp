// Cover pictures from tags (JPEG, PNG, and GIF and WebP, whose first frame is decoded whole),
// re-encoded for the cover cache: any bytes give a whole JPEG, or are left to the caller or refused
// with nothing written, within a cover's bounds of memory and time. What
// is left goes to Qt's readers as the scan hands it on, which decode only a bounded format, within
// the pixel bound and the decoded bytes' bound (at least four bytes a pixel), or nothing, and print
// a line or two at most, whatever the picture repeats.
#include "CoverFallbackDecoder.h"
#include "CoverTranscoder.h"

#include "QtMessageCount.h"

#include <cstdint>

namespace {
// Qt's messages while one picture decodes (libpng's warnings among them), at most.
constexpr int messageBound = 2;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const CoverTranscoder::Result result = CoverTranscoder::toJpeg(bytes, 80);
    if (result.outcome != CoverTranscoder::Outcome::transcoded) {
        if (!result.jpeg.isEmpty())
            __builtin_trap();
    } else if (!result.jpeg.startsWith("\xFF\xD8\xFF") || !result.jpeg.endsWith("\xFF\xD9")) {
        // Not a whole JPEG: the start and end markers frame every one libjpeg finishes.
        __builtin_trap();
    }
    if (result.outcome != CoverTranscoder::Outcome::unhandled)
        return 0;
    CoverFallbackDecoder::Result decoded;
    {
        const QtMessageCount messages;
        decoded = CoverFallbackDecoder::decode(bytes.toByteArray());
        if (messages.messages() > messageBound)
            __builtin_trap();
    }
    const bool decodedOne = decoded.outcome == CoverFallbackDecoder::Outcome::decoded;
    if (decodedOne == decoded.image.isNull()
        || qint64(decoded.image.width()) * decoded.image.height() > CoverTranscoder::maxPixels
        || qint64(decoded.image.width()) * decoded.image.height() * 4 > CoverTranscoder::maxDecodeBytes)
        __builtin_trap();
    return 0;
}
