/*
 * Reads a picture block's fields at fixed offsets, checking each length against the body size
 * before trusting the offset that follows it.
 */
#include "FlacPictureBlock.h"

#include <QtEndian>

namespace FlacPictureBlock {

std::optional<QByteArray> parseFLACPictureBlock(QByteArrayView body)
{
    const quint64 size = quint64(body.size());
    auto lengthAt = [body](quint64 offset) { return quint64(qFromBigEndian<quint32>(body.data() + offset)); };
    if (size < 33)
        return std::nullopt;
    const quint64 mimeLength = lengthAt(4);
    // 12 bytes is picture type, MIME length and description length, so the description length at 8
    // + mimeLength can be read.
    if (size < mimeLength + 12)
        return std::nullopt;
    const quint64 descriptionLength = lengthAt(8 + mimeLength);
    // The offsets are 64-bit, so lengths near 2^32 do not wrap these tests.
    const quint64 dataOffset = mimeLength + descriptionLength + 32;
    if (size < dataOffset)
        return std::nullopt;
    const quint64 dataLength = lengthAt(dataOffset - 4);
    if (size < dataOffset + dataLength)
        return std::nullopt;
    return body.sliced(qsizetype(dataOffset), qsizetype(dataLength)).toByteArray();
}

} // namespace FlacPictureBlock
