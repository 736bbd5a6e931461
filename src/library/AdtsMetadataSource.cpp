#include "AdtsMetadataSource.h"

#include "TagLibMetadataSource.h"

#include <QFile>

namespace {

constexpr int headerSize = 7;
constexpr int samplesPerBlock = 1024;
constexpr int sampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

struct Frame
{
    qint64 length = 0;
    int sampleRate = 0;
    int samples = 0;
};

// One ADTS header: 12-bit sync, layer 0, a known sampling-frequency index, a length that at
// least covers the header.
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
    return Frame{length, sampleRates[rateIndex], ((h[6] & 0x03) + 1) * samplesPerBlock};
}

// The length of an ID3v2 tag at the start: header, syncsafe body size, optional footer.
qint64 id3v2Length(const uchar *data, qint64 size)
{
    if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3')
        return 0;
    const qint64 body = (qint64(data[6] & 0x7F) << 21) | (qint64(data[7] & 0x7F) << 14) | (qint64(data[8] & 0x7F) << 7)
        | (data[9] & 0x7F);
    const bool footer = data[5] & 0x10;
    return 10 + body + (footer ? 10 : 0);
}

} // namespace

std::unique_ptr<AdtsMetadataSource> AdtsMetadataSource::open(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < headerSize)
        return nullptr;
    const qint64 size = file.size();
    const uchar *data = file.map(0, size);
    if (!data)
        return nullptr;
    // Frames are counted up to the first one that does not parse or does not fit: a cut-off or
    // damaged tail ends the stream where it stops being audio.
    const qint64 tagLength = id3v2Length(data, size);
    qint64 offset = tagLength;
    qint64 samples = 0;
    int sampleRate = 0;
    while (offset + headerSize <= size) {
        const auto frame = parseHeader(data + offset);
        if (!frame || offset + frame->length > size || (sampleRate && frame->sampleRate != sampleRate))
            break;
        sampleRate = frame->sampleRate;
        samples += frame->samples;
        offset += frame->length;
    }
    file.unmap(const_cast<uchar *>(data));
    if (sampleRate == 0)
        return nullptr;
    QList<MetadataItem> items = tagLength > 0 ? TagLibMetadataSource::leadingId3v2Items(path) : QList<MetadataItem>();
    return std::unique_ptr<AdtsMetadataSource>(new AdtsMetadataSource(std::move(items), double(samples) / sampleRate));
}

MetadataLoad<QList<MetadataItem>> AdtsMetadataSource::loadMetadata()
{
    return MetadataLoad<QList<MetadataItem>>::success(m_items);
}

MetadataLoad<double> AdtsMetadataSource::loadDuration()
{
    return MetadataLoad<double>::success(m_duration);
}
