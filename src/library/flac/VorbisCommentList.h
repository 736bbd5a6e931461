#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <optional>

// Upper-cased comment keys to their values; one value per key, the last comment wins.
using VorbisCommentMap = QMap<QString, QString>;

// The Vorbis comment list layout shared by FLAC VORBIS_COMMENT blocks and Ogg comment packets:
// vendor length and vendor text, comment count, then each comment as a length and its bytes,
// all numbers unsigned 32-bit little-endian. Every offset is 64-bit, so a length near 2^32
// fails the bounds test instead of wrapping.
class VorbisCommentList
{
public:
    explicit VorbisCommentList(QByteArrayView bytes);

    // False when the list is shorter than 8 bytes or its vendor text runs past the end.
    bool hasHeader() const { return m_hasHeader; }
    quint32 count() const { return m_count; }

    // Calls visit(commentBytes) for each comment, in order, up to the count; stops at the first
    // comment whose length field or text runs past the list, or when visit returns false.
    template <typename Visit>
    void forEachComment(Visit visit) const
    {
        quint64 offset = m_firstComment;
        for (quint32 i = 0; m_hasHeader && i < m_count; ++i) {
            if (offset + 4 > quint64(m_bytes.size()))
                return;
            const quint64 end = offset + 4 + readLength(offset);
            if (end > quint64(m_bytes.size()))
                return;
            if (!visit(m_bytes.sliced(qsizetype(offset + 4), qsizetype(end - offset - 4))))
                return;
            offset = end;
        }
    }

    // The comments as a map: a comment that is not UTF-8 or has no "=" is passed over.
    VorbisCommentMap toMap() const;

    // Parse of a FLAC VORBIS_COMMENT body: a list under 9 bytes gives none.
    static std::optional<VorbisCommentMap> parseVorbisComments(QByteArrayView bytes);

private:
    quint32 readLength(quint64 offset) const;

    QByteArrayView m_bytes;
    bool m_hasHeader = false;
    quint32 m_count = 0;
    quint64 m_firstComment = 0;
};
