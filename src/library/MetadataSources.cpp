#include "MetadataSource.h"

#include "AdtsMetadataSource.h"
#include "GstDiscovererMetadataSource.h"
#include "TagLibMetadataSource.h"

#include <QFileInfo>
#include <QMutex>

namespace MetadataSources {

namespace {
QMutex factoryLock;
MetadataSourceFactory installedFactory;
} // namespace

MetadataSourceFactory systemFactory()
{
    return [](const OpenedAudioFile &file) -> std::unique_ptr<MetadataSource> {
        // Raw ADTS streams have no container TagLib knows: they are walked frame by frame, and
        // what cannot be walked is left to the discoverer.
        if (QFileInfo(file.path()).suffix().compare(QLatin1String("aac"), Qt::CaseInsensitive) == 0) {
            if (auto source = AdtsMetadataSource::open(file))
                return source;
        } else if (auto source = TagLibMetadataSource::open(file)) {
            return source;
        }
        return std::make_unique<GstDiscovererMetadataSource>(file);
    };
}

MetadataSourceFactory currentFactory()
{
    QMutexLocker locker(&factoryLock);
    return installedFactory ? installedFactory : systemFactory();
}

void setFactory(MetadataSourceFactory factory)
{
    QMutexLocker locker(&factoryLock);
    installedFactory = std::move(factory);
}

} // namespace MetadataSources
