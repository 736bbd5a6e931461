#include "AdtsMetadataSource.h"

#include "AdtsFrameWalker.h"
#include "Id3v2Header.h"
#include "TagLibMetadataSource.h"

#include <QIODevice>

std::unique_ptr<AdtsMetadataSource> AdtsMetadataSource::open(const OpenedAudioFile &file)
{
    if (!file.isOpen())
        return nullptr;
    QIODevice &device = file.fromStart();
    const bool tagged = Id3v2Header::tagLength(device.peek(10)) > 0;
    // Frames are counted up to the first one that does not parse or does not fit: a cut-off or
    // damaged tail ends the stream where it stops being audio.
    const auto stream = AdtsFrameWalker::walkFile(device);
    if (!stream)
        return nullptr;
    QList<MetadataItem> items = tagged ? TagLibMetadataSource::leadingId3v2Items(file) : QList<MetadataItem>();
    return std::unique_ptr<AdtsMetadataSource>(
        new AdtsMetadataSource(std::move(items), double(stream->samples) / stream->sampleRate));
}

MetadataLoad<QList<MetadataItem>> AdtsMetadataSource::loadMetadata()
{
    return MetadataLoad<QList<MetadataItem>>::success(m_items);
}

MetadataLoad<double> AdtsMetadataSource::loadDuration()
{
    return MetadataLoad<double>::success(m_duration);
}
