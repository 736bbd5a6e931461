/*
 * Reads ADTS frame headers one after another through a StreamWindow. walk checks each header,
 * requires the whole frame in the window, adds up its samples and moves past it, stopping at the
 * first frame that fails. walkFile first seeks past a leading ID3v2 tag.
 */
#include "AdtsFrameWalker.h"

#include "Id3v2Header.h"
#include "StreamWindow.h"

#include <QIODevice>

#include <iterator>

namespace AdtsFrameWalker {

namespace {

constexpr int headerSize = 7;
constexpr int samplesPerBlock = 1024;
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
    // h[0] and the high nibble of h[1] hold the 12 sync bits. The mask also takes the two layer
    // bits, which must be zero, and ignores the version and protection bits.
    if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0)
        return std::nullopt;
    const int rateIndex = (h[2] >> 2) & 0x0F;
    if (rateIndex >= int(std::size(sampleRates)))
        return std::nullopt;
    // The 13-bit frame length, header included: h[3] low bits 1, h[4] 0x00 and h[5] 0x20 give 2048
    // + 0 + 1 = 2049 bytes.
    const qint64 length = (qint64(h[3] & 0x03) << 11) | (qint64(h[4]) << 3) | (h[5] >> 5);
    if (length < headerSize)
        return std::nullopt;
    const int channelConfiguration = ((h[2] & 0x01) << 2) | (h[3] >> 6);
    // The low two bits of h[6] count raw data blocks minus one, each of 1024 samples, so 2 gives
    // 3072.
    return Frame{length, sampleRates[rateIndex], ((h[6] & 0x03) + 1) * samplesPerBlock,
                 channelConfiguration == 7 ? 8 : channelConfiguration};
}

} // namespace

std::optional<Stream> walk(QIODevice &device)
{
    StreamWindow window(device);
    Stream stream;
    while (window.ensure(headerSize)) {
        const auto frame = parseHeader(window.data());
        // stream.sampleRate stays 0 until a frame is counted, so only later frames are held to the
        // first rate.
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
    const qint64 tagLength = Id3v2Header::tagLength(head);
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
