/*
 * Reads only the list header when built, namely the vendor length and the comment count, and
 * records where the first comment begins. forEachComment walks the comments from there on demand.
 * toMap and parseVorbisComments build on that walk.
 */
#include "VorbisCommentList.h"

#include "CommentText.h"

#include <QtEndian>

VorbisCommentList::VorbisCommentList(QByteArrayView bytes)
    : m_bytes(bytes)
{
    const quint64 size = quint64(bytes.size());
    if (size < 8)
        return;
    const quint64 vendorLength = readLength(0);
    // The vendor needs 4 length bytes, its text and the 4-byte count: with a vendor length of 5,
    // at least 13 bytes are needed, and the first comment starts at 13.
    if (size < vendorLength + 8)
        return;
    m_hasHeader = true;
    m_count = readLength(vendorLength + 4);
    m_firstComment = vendorLength + 8;
}

quint32 VorbisCommentList::readLength(quint64 offset) const
{
    return qFromLittleEndian<quint32>(m_bytes.data() + offset);
}

VorbisCommentMap VorbisCommentList::toMap() const
{
    VorbisCommentMap map;
    // A comment that is skipped still returns true, so the walk goes on; a repeated key is
    // replaced by its later value.
    forEachComment([&map](QByteArrayView comment) {
        const auto text = CommentText::decodeUtf8(comment);
        if (!text)
            return true;
        if (auto pair = CommentText::splitComment(*text))
            map.insert(pair->key, pair->value);
        return true;
    });
    return map;
}

std::optional<VorbisCommentMap> VorbisCommentList::parseVorbisComments(QByteArrayView bytes)
{
    // Nine, not eight: a FLAC list of only an empty vendor and a count gives none.
    if (bytes.size() < 9)
        return std::nullopt;
    const VorbisCommentList list(bytes);
    if (!list.hasHeader())
        return std::nullopt;
    return list.toMap();
}
