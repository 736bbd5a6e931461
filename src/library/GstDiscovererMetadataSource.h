#pragma once

#include "MetadataSource.h"

#include <QString>

// Metadata of files TagLib cannot open (raw ADTS .aac), through GStreamer's discoverer: the
// duration and the stream tags. The discovery runs once, at the first load.
class GstDiscovererMetadataSource : public MetadataSource
{
public:
    explicit GstDiscovererMetadataSource(QString path);

    MetadataLoad<QList<MetadataItem>> loadMetadata() override;
    MetadataLoad<double> loadDuration() override;

private:
    void discover();

    QString m_path;
    bool m_discovered = false;
    QString m_error;
    QList<MetadataItem> m_items;
    double m_duration = 0;
};
