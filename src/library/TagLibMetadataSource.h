#pragma once

#include "MetadataSource.h"

#include <taglib/fileref.h>

// Metadata of the files TagLib opens. ID3v2 frames (mp3, and the ID3 chunks of wav and aiff),
// MP4 atoms and ASF attributes become items with the common keys and identifiers of the tag
// reader; other tags (RIFF INFO, Xiph comments) go through TagLib's property map.
class TagLibMetadataSource : public MetadataSource
{
public:
    // None when TagLib cannot open the file as audio.
    static std::unique_ptr<TagLibMetadataSource> open(const QString &path);

    MetadataLoad<QList<MetadataItem>> loadMetadata() override;
    MetadataLoad<double> loadDuration() override;

    // The items of the ID3v2 tag at the start of a file, if it has one.
    static QList<MetadataItem> leadingId3v2Items(const QString &path);

private:
    explicit TagLibMetadataSource(TagLib::FileRef file);

    TagLib::FileRef m_file;
};
