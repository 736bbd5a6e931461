// Cover pictures from tags, re-encoded for the cover cache: any bytes give a whole JPEG, or are left
// to the caller or refused with nothing written, within a cover's bounds of memory and time.
#include "CoverTranscoder.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CoverTranscoder::Result result = CoverTranscoder::toJpeg(QByteArrayView(data, qsizetype(size)), 80);
    if (result.outcome != CoverTranscoder::Outcome::transcoded) {
        if (!result.jpeg.isEmpty())
            __builtin_trap();
    } else if (!result.jpeg.startsWith("\xFF\xD8\xFF") || !result.jpeg.endsWith("\xFF\xD9")) {
        // Not a whole JPEG: the start and end markers frame every one libjpeg finishes.
        __builtin_trap();
    }
    return 0;
}
