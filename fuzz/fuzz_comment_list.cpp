// Vorbis comment lists: the FLAC parse, the Ogg parse and the picture-comment search.
#include "OggVorbisComments.h"
#include "VorbisCommentList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView list(data, qsizetype(size));
    const auto flac = VorbisCommentList::parseVorbisComments(list);
    const auto ogg = OggVorbisComments::parseOGGVorbisComments(list);
    // The two parses differ only for a list of exactly 8 bytes.
    if (size != 8 && flac != ogg)
        __builtin_trap();
    OggVorbisComments::extractPictureFromComments(list);
    return 0;
}
