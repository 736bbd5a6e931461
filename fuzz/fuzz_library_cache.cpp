// The "library.json" reader: any bytes either fail with a reason or give songs that write and
// read back the same.
#include "LibraryCacheJson.h"

#include <cstdint>

namespace {
bool sameFields(const Song &a, const Song &b)
{
    return a.title() == b.title() && a.artist() == b.artist() && a.album() == b.album()
        && a.trackNumber() == b.trackNumber() && a.year() == b.year() && a.genre() == b.genre()
        && a.duration() == b.duration() && a.filePath() == b.filePath() && a.coverImagePath() == b.coverImagePath();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Both ways in: a buffer with room past its end, read in place, and one without, copied.
    QByteArray roomy;
    roomy.reserve(qsizetype(size) + 128);
    roomy.append(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray tight(reinterpret_cast<const char *>(data), qsizetype(size));

    QString error;
    const auto songs = LibraryCacheJson::decodeSongs(roomy, &error);
    QString tightError;
    const auto tightSongs = LibraryCacheJson::decodeSongs(tight, &tightError);
    if (songs.has_value() != tightSongs.has_value() || (!songs && (error.isEmpty() || error != tightError)))
        __builtin_trap();
    if (!songs)
        return 0;

    const auto written = LibraryCacheJson::encodeSongs(*songs, &error);
    if (!written)
        __builtin_trap(); // every number read is finite
    const auto reread = LibraryCacheJson::decodeSongs(*written, &error);
    if (!reread || reread->size() != songs->size())
        __builtin_trap();
    for (qsizetype i = 0; i < songs->size(); ++i) {
        if (!sameFields(songs->at(i), reread->at(i)))
            __builtin_trap();
    }
    return 0;
}
