/*
 * Gives the full byte length of an ID3v2 tag leading the data, from its ten-byte header.
 */
#include "Id3v2Header.h"

namespace Id3v2Header {

qint64 tagLength(QByteArrayView head)
{
    if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return 0;
    const auto byte = [&head](int i) { return qint64(uchar(head[i])); };
    // Syncsafe: bytes 00 00 02 01 give (2 << 7) | 1 = 257.
    const qint64 body = ((byte(6) & 0x7F) << 21) | ((byte(7) & 0x7F) << 14) | ((byte(8) & 0x7F) << 7) | (byte(9) & 0x7F);
    const bool footer = byte(5) & 0x10;
    return 10 + body + (footer ? 10 : 0);
}

} // namespace Id3v2Header
