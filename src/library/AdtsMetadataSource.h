#pragma once

#include "MetadataSource.h"
#include "OpenedAudioFile.h"

#include <QString>

// Raw ADTS AAC streams: the tags of an ID3v2 header in front of the stream, if any, and a
// duration counted from the frame headers. Far quicker than a discoverer pipeline per file;
// streams it cannot walk go to the discoverer instead.
class AdtsMetadataSource : public MetadataSource
{
public:
    // None unless the file starts (after an ID3v2 header) with a valid ADTS frame. Reads the
    // whole stream here, through the file's descriptor.
    static std::unique_ptr<AdtsMetadataSource> open(const OpenedAudioFile &file);

    MetadataLoad<QList<MetadataItem>> loadMetadata() override;
    MetadataLoad<double> loadDuration() override;

private:
    AdtsMetadataSource(QList<MetadataItem> items, double duration)
        : m_items(std::move(items)), m_duration(duration) {}

    QList<MetadataItem> m_items;
    double m_duration;
};
