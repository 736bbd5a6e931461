#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

// Pulls whole Ogg pages out of an open file, one pass from the file's current position. Pages
// are found by their "OggS" capture pattern and their lengths alone (27-byte header, segment
// table, body); checksums, versions and flags are not verified. Bytes that belong to no page are
// skipped up to the next capture pattern. A page cut off by the end of the file is not returned.
class OggPageReader
{
public:
    static constexpr qint64 kRefillSize = 4096;

    explicit OggPageReader(QIODevice &file);

    // The next whole page, or none at the end of the file or after a read error.
    std::optional<QByteArray> readOGGPage();
    // Only the next page's body (the bytes after its segment table); the whole page is consumed.
    std::optional<QByteArray> readOGGPagePayload();

    // Whether the last none came from a read error rather than the end of the file.
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Bytes held and not yet consumed; bounded by one page plus one refill.
    qsizetype bufferedSize() const { return m_buffer.size(); }

private:
    struct PageSpan
    {
        qsizetype headerLength;
        qsizetype pageLength;
    };

    std::optional<PageSpan> nextPage();
    std::optional<PageSpan> pageAtFront() const;
    bool refill();

    QIODevice &m_file;
    QByteArray m_buffer;
    QString m_error;
};
