// The Ogg page reader over arbitrary bytes, page by page and body by body.
#include "OggPageReader.h"
#include "OggVorbisDuration.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    OggPageReader pages(device);
    while (const auto page = pages.readOGGPage()) {
        if (page->size() < 27 || !page->startsWith("OggS"))
            __builtin_trap();
        OggVorbisDuration::parseVorbisSampleRate(*page);
        // One page plus one refill at most stays buffered.
        if (pages.bufferedSize() > 65307 + OggPageReader::kRefillSize)
            __builtin_trap();
    }
    device.seek(0);
    OggPageReader bodies(device);
    while (bodies.readOGGPagePayload()) {
        if (bodies.bufferedSize() > 65307 + OggPageReader::kRefillSize)
            __builtin_trap();
    }
    return 0;
}
