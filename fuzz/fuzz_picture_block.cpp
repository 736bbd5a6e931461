// FLAC PICTURE block bodies, as found in a file or decoded from an Ogg picture comment.
#include "FlacPictureBlock.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(data, qsizetype(size));
    if (const auto picture = FlacPictureBlock::parseFLACPictureBlock(body)) {
        // The picture is a slice of the body.
        if (picture->size() > body.size() - 32)
            __builtin_trap();
    }
    return 0;
}
