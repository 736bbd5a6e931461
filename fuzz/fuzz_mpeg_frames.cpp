// The MPEG audio frame walker over arbitrary bytes, with and without a leading ID3v2 tag, and its
// check of a header frame's counts.
#include "MpegFrameWalker.h"

#include <QBuffer>
#include <QtEndian>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    if (const auto length = MpegFrameWalker::countedLength(device)) {
        // Counted frames are whole frames of the bytes, and no rate is below 8 kbit/s: a byte holds
        // at most a millisecond.
        if (!(*length > 0) || *length > double(size) / 1000.0)
            __builtin_trap();
    }
    // The scan's check of a header frame's counts, which TagLib read from the file: any counts at
    // any place, taken here from the input's first bytes.
    if (size >= 10) {
        const qint64 headerStart = qFromBigEndian<quint16>(data);
        MpegFrameWalker::endsAsStated(device, headerStart, qFromBigEndian<quint32>(data + 2),
                                      qFromBigEndian<quint32>(data + 6));
    }
    return 0;
}
