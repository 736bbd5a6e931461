#pragma once

#include "MetadataSource.h"
#include "OpenedAudioFile.h"

#include <QString>

// Metadata of files TagLib cannot open (raw ADTS .aac), through GStreamer's discoverer: the
// duration and the stream tags. The discovery runs once, at the first load, synchronously: the
// discoverer is made and gone within it, while this source holds the file open.
class GstDiscovererMetadataSource : public MetadataSource
{
public:
    explicit GstDiscovererMetadataSource(OpenedAudioFile file);

    MetadataLoad<QList<MetadataItem>> loadMetadata() override;
    MetadataLoad<double> loadDuration() override;

private:
    void discover();

    OpenedAudioFile m_file;
    bool m_discovered = false;
    QString m_error;
    QList<MetadataItem> m_items;
    double m_duration = 0;
};
