// The scanner's reader of FLAC files: the metadata source gives the duration and its common
// keys, then the file's own PICTURE and VORBIS_COMMENT blocks fill the cover and override tags.
#include "MusicFileScanner.h"

#include "FileTagValues.h"
#include "FlacMetadataBlocks.h"

#include "Console.h"

std::optional<Song> MusicFileScanner::extractFLACMetadata(const QString &path)
{
    return extractFLACMetadata(openAudioFile(path));
}

std::optional<Song> MusicFileScanner::extractFLACMetadata(const OpenedAudioFile &file)
{
    const QString &path = file.path();
    const std::unique_ptr<MetadataSource> source = metadataSource(file);
    const MetadataLoad<double> duration = source->loadDuration();
    if (!duration.ok())
        throw MetadataLoadError(duration.error); // the source's own error, not wrapped

    FileTagValues values(path);
    const MetadataLoad<QList<MetadataItem>> items = source->loadMetadata();
    if (items.ok())
        values.applyCommonKeyItems(*items.value, [](const QString &) {});
    else
        Console::printLine(QStringLiteral("AVFoundation读取FLAC元数据部分失败，继续尝试手动解析"));

    // The source's artwork wins; the file's PICTURE blocks are read only without it.
    if (!values.hasCover())
        values.setCover(FlacMetadataBlocks::extractFLACCover(file.fromStart()));
    if (const auto comments = FlacMetadataBlocks::readFLACVorbisComments(file.fromStart()))
        values.applyComments(*comments, FileTagValues::EmptyDate::ClearsYear);

    return values.toSong(path, *duration.value, values.coverImagePath(*this));
}
