// Every read the FLAC and Ogg tag readers make of a file on disk, over arbitrary file contents.
#include "FlacMetadataBlocks.h"
#include "OggVorbisComments.h"
#include "OggVorbisDuration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {
const QString &scratchFile()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.bin"));
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &path = scratchFile();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    FlacMetadataBlocks::extractFLACCover(path);
    FlacMetadataBlocks::readFLACVorbisComments(path);
    OggVorbisDuration::extractOGGDuration(path);
    OggVorbisComments::extractOGGCover(path);
    OggVorbisComments::extractOGGVorbisComments(path);
    return 0;
}
