#include "OggPageReader.h"

#include <QIODevice>

namespace {
constexpr qsizetype kFixedHeaderLength = 27;
constexpr QByteArrayView kCapturePattern("OggS");
} // namespace

OggPageReader::OggPageReader(QIODevice &file)
    : m_file(file)
{
}

std::optional<QByteArray> OggPageReader::readOGGPage()
{
    const auto span = nextPage();
    if (!span)
        return std::nullopt;
    QByteArray page = m_buffer.left(span->pageLength);
    m_buffer.remove(0, span->pageLength);
    return page;
}

std::optional<QByteArray> OggPageReader::readOGGPagePayload()
{
    const auto span = nextPage();
    if (!span)
        return std::nullopt;
    QByteArray body = m_buffer.mid(span->headerLength, span->pageLength - span->headerLength);
    m_buffer.remove(0, span->pageLength);
    return body;
}

std::optional<OggPageReader::PageSpan> OggPageReader::nextPage()
{
    for (;;) {
        const qsizetype capture = m_buffer.indexOf(kCapturePattern);
        if (capture < 0) {
            // Only the tail can still begin a capture pattern cut by the refill; keeping just
            // that bounds the buffer on a long stretch of bytes that belong to no page.
            m_buffer.remove(0, qMax<qsizetype>(0, m_buffer.size() - (kCapturePattern.size() - 1)));
        } else {
            m_buffer.remove(0, capture);
            if (const auto span = pageAtFront())
                return span;
        }
        if (!refill())
            return std::nullopt;
    }
}

// The page starting at the front of the buffer, when all of it is there.
std::optional<OggPageReader::PageSpan> OggPageReader::pageAtFront() const
{
    if (m_buffer.size() < kFixedHeaderLength)
        return std::nullopt;
    const qsizetype segmentCount = uchar(m_buffer[26]);
    const qsizetype headerLength = kFixedHeaderLength + segmentCount;
    if (m_buffer.size() < headerLength)
        return std::nullopt;
    qsizetype bodyLength = 0;
    for (qsizetype i = kFixedHeaderLength; i < headerLength; ++i)
        bodyLength += uchar(m_buffer[i]);
    const qsizetype pageLength = headerLength + bodyLength;
    if (m_buffer.size() < pageLength)
        return std::nullopt;
    return PageSpan{headerLength, pageLength};
}

bool OggPageReader::refill()
{
    char chunk[kRefillSize];
    const qint64 got = m_file.read(chunk, kRefillSize);
    if (got < 0) {
        m_error = m_file.errorString();
        if (m_error.isEmpty())
            m_error = QStringLiteral("read error");
        return false;
    }
    if (got == 0)
        return false;
    m_buffer.append(chunk, got);
    return true;
}
