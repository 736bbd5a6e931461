/*
 * Reads four bytes, looping over short reads, and rewinds to 0 only on a match. On a mismatch the
 * position stays after the bytes that were read.
 */
#include "OggStream.h"

#include <QIODevice>

namespace OggStream {

bool startsWithCapturePattern(QIODevice &file)
{
    char marker[4];
    qint64 total = 0;
    while (total < 4) {
        const qint64 got = file.read(marker + total, 4 - total);
        if (got <= 0)
            return false;
        total += got;
    }
    return QByteArrayView(marker, 4) == QByteArrayView("OggS") && file.seek(0);
}

} // namespace OggStream
