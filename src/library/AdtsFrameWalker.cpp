#include "AdtsFrameWalker.h"

#include <QByteArray>
#include <QIODevice>

#include <iterator>

namespace AdtsFrameWalker {

namespace {

constexpr int headerSize = 7;
constexpr int samplesPerBlock = 1024;
constexpr qint64 chunkSize = 64 * 1024;
constexpr int sampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

struct Frame
{
    qint64 length = 0;
    int sampleRate = 0;
    int samples = 0;
    int channels = 0;
};

std::optional<Frame> parseHeader(const uchar *h)
{
    if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0)
        return std::nullopt;
    const int rateIndex = (h[2] >> 2) & 0x0F;
    if (rateIndex >= int(std::size(sampleRates)))
        return std::nullopt;
    const qint64 length = (qint64(h[3] & 0x03) << 11) | (qint64(h[4]) << 3) | (h[5] >> 5);
    if (length < headerSize)
        return std::nullopt;
    const int channelConfiguration = ((h[2] & 0x01) << 2) | (h[3] >> 6);
    return Frame{length, sampleRates[rateIndex], ((h[6] & 0x03) + 1) * samplesPerBlock,
                 channelConfiguration == 7 ? 8 : channelConfiguration};
}

// The bytes of the stream not yet walked, refilled from the device in chunks. A frame is at most
// 8,191 bytes, so the buffer never holds more than one chunk and one frame.
class Window
{
public:
    explicit Window(QIODevice &device) : m_device(device) {}

    // Makes at least `count` bytes available from the current offset; false at the end.
    bool ensure(qint64 count)
    {
        while (m_buffer.size() - m_offset < count) {
            if (m_ended)
                return false;
            m_buffer.remove(0, m_offset);
            m_offset = 0;
            const qsizetype kept = m_buffer.size();
            m_buffer.resize(kept + chunkSize);
            const qint64 got = m_device.read(m_buffer.data() + kept, chunkSize);
            m_buffer.resize(kept + qMax<qint64>(got, 0));
            if (got <= 0)
                m_ended = true; // end of the file, or a read error: either ends the stream
        }
        return true;
    }

    const uchar *data() const { return reinterpret_cast<const uchar *>(m_buffer.constData()) + m_offset; }
    void advance(qint64 count) { m_offset += count; }

private:
    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    bool m_ended = false;
};

} // namespace

qint64 id3v2Length(QByteArrayView head)
{
    if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return 0;
    const auto byte = [&head](int i) { return qint64(uchar(head[i])); };
    const qint64 body = ((byte(6) & 0x7F) << 21) | ((byte(7) & 0x7F) << 14) | ((byte(8) & 0x7F) << 7) | (byte(9) & 0x7F);
    const bool footer = byte(5) & 0x10;
    return 10 + body + (footer ? 10 : 0);
}

std::optional<Stream> walk(QIODevice &device)
{
    Window window(device);
    Stream stream;
    while (window.ensure(headerSize)) {
        const auto frame = parseHeader(window.data());
        if (!frame || (stream.sampleRate && frame->sampleRate != stream.sampleRate) || !window.ensure(frame->length))
            break;
        if (stream.frames == 0)
            stream.channels = frame->channels;
        stream.sampleRate = frame->sampleRate;
        stream.samples += frame->samples;
        ++stream.frames;
        window.advance(frame->length);
    }
    if (stream.sampleRate == 0)
        return std::nullopt;
    return stream;
}

std::optional<Stream> walkFile(QIODevice &device)
{
    const QByteArray head = device.peek(10);
    const qint64 tagLength = id3v2Length(head);
    if (tagLength > 0) {
        // A tag that claims more than the file holds leaves no stream behind it.
        if (!device.isSequential() && tagLength >= device.size())
            return std::nullopt;
        if (!device.seek(device.pos() + tagLength))
            return std::nullopt;
    }
    return walk(device);
}

} // namespace AdtsFrameWalker
