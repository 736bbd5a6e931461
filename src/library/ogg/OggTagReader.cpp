// The scanner's reader of Ogg Vorbis files. The metadata source often gives little for Ogg, so
// the file itself supplies the duration (page scan), the cover (picture comment) and the Vorbis
// comments, which override the source's texts. Every failure is printed; a song always results.
#include "MusicFileScanner.h"

#include "FileTagValues.h"
#include "OggVorbisComments.h"
#include "OggVorbisDuration.h"

#include "Console.h"

#include <cmath>

namespace {

void printSourceFailure(const QString &error)
{
    Console::printLine(QStringLiteral("AVFoundation读取OGG失败 (this is often expected for OGG, will try manual parse): ")
                       + error);
}

} // namespace

std::optional<Song> MusicFileScanner::extractOGGMetadata(const QString &path)
{
    return extractOGGMetadata(openAudioFile(path));
}

std::optional<Song> MusicFileScanner::extractOGGMetadata(const OpenedAudioFile &file)
{
    const QString &path = file.path();
    FileTagValues values(path);
    double duration = 0;

    const std::unique_ptr<MetadataSource> source = metadataSource(file);
    const MetadataLoad<double> loadedDuration = source->loadDuration();
    if (!loadedDuration.ok()) {
        printSourceFailure(loadedDuration.error);
    } else {
        duration = *loadedDuration.value;
        const MetadataLoad<QList<MetadataItem>> items = source->loadMetadata();
        if (items.ok()) {
            values.applyCommonKeyItems(*items.value, [](const QString &error) {
                Console::printLine(QStringLiteral("Error loading metadata item: ") + error);
            });
        } else {
            printSourceFailure(items.error);
        }
    }

    // An indefinite duration (NaN, infinite) is no duration: the page scan runs for it too.
    if (!std::isfinite(duration) || duration <= 0)
        duration = OggVorbisDuration::extractOGGDuration(file.fromStart()).value_or(0);
    if (!values.hasCover())
        values.setCover(OggVorbisComments::extractOGGCover(file.fromStart()));

    const OggVorbisComments::Result comments = OggVorbisComments::extractOGGVorbisComments(file.fromStart());
    if (!comments.error.isEmpty())
        Console::printLine(QStringLiteral("手动解析OGG Vorbis注释失败: ") + comments.error);
    else if (comments.comments)
        values.applyComments(*comments.comments, FileTagValues::EmptyDate::KeepsYear);

    return values.toSong(path, duration, values.coverImagePath(*this));
}
