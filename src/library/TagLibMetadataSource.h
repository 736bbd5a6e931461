#pragma once

#include "MetadataSource.h"
#include "TagLibDescriptorStream.h"

#include <taglib/fileref.h>

#include <memory>
#include <optional>

// Metadata of the files TagLib opens. ID3v2 frames (mp3, and the ID3 chunks of wav and aiff),
// MP4 atoms and ASF attributes become items with the common keys and identifiers of the tag
// reader; other tags (RIFF INFO, Xiph comments, an mp3's APE and ID3v1 tags) go through TagLib's
// property map. Of a file's pictures one becomes its item: the front cover, else the first.
class TagLibMetadataSource : public MetadataSource
{
public:
    // None when TagLib cannot read the file as audio. Reads through the file's descriptor.
    static std::unique_ptr<TagLibMetadataSource> open(const OpenedAudioFile &file);

    MetadataLoad<QList<MetadataItem>> loadMetadata() override;
    MetadataLoad<double> loadDuration() override;

    // The items of the ID3v2 tag at the start of a file, if it has one.
    static QList<MetadataItem> leadingId3v2Items(const OpenedAudioFile &file);

private:
    TagLibMetadataSource(const OpenedAudioFile &audioFile, std::unique_ptr<TagLibDescriptorStream> stream,
                         TagLib::FileRef file);

    // An MP3's length counted from its frames where TagLib's would rest on its first frame's rate,
    // or on a header frame that no longer describes the file.
    std::optional<double> countedMpegLength() const;

    OpenedAudioFile m_audioFile;

    // The stream outlives the TagLib file that reads it (members go in reverse order).
    std::unique_ptr<TagLibDescriptorStream> m_stream;
    TagLib::FileRef m_file;
};
