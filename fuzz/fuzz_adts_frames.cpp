// The raw ADTS frame walker over arbitrary bytes, with and without a leading ID3v2 tag.
#include "AdtsFrameWalker.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    if (const auto stream = AdtsFrameWalker::walkFile(device)) {
        // Every frame holds one to four blocks of 1,024 samples and at least its 7-byte header.
        if (stream->frames <= 0 || stream->samples < stream->frames * 1024 || stream->samples > stream->frames * 4096
            || stream->frames * 7 > qint64(size) || stream->sampleRate < 7350 || stream->sampleRate > 96000)
            __builtin_trap();
    }
    return 0;
}
