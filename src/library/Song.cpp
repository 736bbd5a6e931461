/*
 * Implements the song and album records. Each new record gets a random id, and equality and
 * hashing compare texts in canonical Unicode form so that differently composed spellings match.
 * Cover names become paths in the covers folder only when they are plain single names.
 */
#include "Song.h"

#include "Paths.h"
#include "UnicodeText.h"

namespace {
bool canonicallyEqual(const QString &a, const QString &b) { return UnicodeText::equivalent(a, b); }
// Equality and hashing must agree: texts that canonicallyEqual accepts have to give the same
// canonicalHash.
size_t canonicalHash(const QString &text) { return qHash(UnicodeText::canonicalForm(text)); }
} // namespace

// Even a default-built song gets a fresh id, so two of them differ by id.
Song::Song()
    : m_id(QUuid::createUuid())
{
}

Song::Song(QString title, QString artist, QString album, qint64 trackNumber, qint64 year, QString genre,
           double duration, QString filePath, QString coverImagePath)
    : m_id(QUuid::createUuid())
    , m_title(std::move(title))
    , m_artist(std::move(artist))
    , m_album(std::move(album))
    , m_trackNumber(trackNumber)
    , m_year(year)
    , m_genre(std::move(genre))
    , m_duration(duration)
    , m_filePath(std::move(filePath))
    , m_coverImagePath(std::move(coverImagePath))
{
}

// Compares texts exactly and leaves the id out: unlike operator==, songs with different ids can
// match, while a title composed differently in Unicode does not.
bool Song::hasSameFields(const Song &other) const
{
    return m_filePath == other.m_filePath && m_duration == other.m_duration && m_trackNumber == other.m_trackNumber
        && m_year == other.m_year && m_title == other.m_title && m_artist == other.m_artist && m_album == other.m_album
        && m_genre == other.m_genre && m_coverImagePath == other.m_coverImagePath;
}

// Ids must match, so only copies of one record are equal. Durations compare as doubles, so a song
// with a NaN duration is not equal even to itself.
bool operator==(const Song &a, const Song &b)
{
    return a.m_id == b.m_id && canonicallyEqual(a.m_title, b.m_title) && canonicallyEqual(a.m_artist, b.m_artist)
        && canonicallyEqual(a.m_album, b.m_album) && a.m_trackNumber == b.m_trackNumber && a.m_year == b.m_year
        && canonicallyEqual(a.m_genre, b.m_genre) && a.m_duration == b.m_duration
        && canonicallyEqual(a.m_filePath, b.m_filePath) && canonicallyEqual(a.m_coverImagePath, b.m_coverImagePath);
}

size_t qHash(const Song &song, size_t seed)
{
    // +0 and -0 compare equal, so they must hash alike.
    const double duration = song.duration() == 0 ? 0.0 : song.duration();
    QtPrivate::QHashCombine combine;
    seed = combine(seed, qHash(song.id()));
    seed = combine(seed, canonicalHash(song.title()));
    seed = combine(seed, canonicalHash(song.artist()));
    seed = combine(seed, canonicalHash(song.album()));
    seed = combine(seed, qHash(song.trackNumber()));
    seed = combine(seed, qHash(song.year()));
    seed = combine(seed, canonicalHash(song.genre()));
    seed = combine(seed, qHash(duration));
    seed = combine(seed, canonicalHash(song.filePath()));
    seed = combine(seed, canonicalHash(song.coverImagePath()));
    return seed;
}

Album::Album()
    : m_id(QUuid::createUuid())
{
}

Album::Album(QString title, QString artist, QString coverImage, QList<Song> songs)
    : m_id(QUuid::createUuid())
    , m_title(std::move(title))
    , m_artist(std::move(artist))
    , m_coverImage(std::move(coverImage))
    , m_songs(std::move(songs))
{
}

bool operator==(const Album &a, const Album &b)
{
    return a.m_id == b.m_id && canonicallyEqual(a.m_title, b.m_title) && canonicallyEqual(a.m_artist, b.m_artist)
        && canonicallyEqual(a.m_coverImage, b.m_coverImage) && a.m_songs == b.m_songs;
}

size_t qHash(const Album &album, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, qHash(album.id()));
    seed = combine(seed, canonicalHash(album.title()));
    seed = combine(seed, canonicalHash(album.artist()));
    seed = combine(seed, canonicalHash(album.coverImage()));
    seed = combine(seed, qHash(album.songs().size()));
    for (const Song &song : album.songs())
        seed = combine(seed, qHash(song));
    return seed;
}

bool Song::isPlainCoverName(const QString &coverImagePath)
{
    // Rejects names that could leave the covers folder: "." and "..", any '/', or an embedded NUL.
    // For example, "Artist_Album.jpg" passes, while "../x.jpg" and "a/b.jpg" do not.
    return coverImagePath != QLatin1String(".") && coverImagePath != QLatin1String("..")
        && !coverImagePath.contains(QLatin1Char('/')) && !coverImagePath.contains(QChar(u'\0'));
}

std::optional<QString> Song::coverFilePath(const QString &coverImagePath)
{
    if (coverImagePath.isEmpty() || coverImagePath == defaultCover || !isPlainCoverName(coverImagePath))
        return std::nullopt;
    const QString folder = Paths::coversFolder();
    // An empty folder would give the root-relative "/name", so it yields none.
    if (folder.isEmpty())
        return std::nullopt;
    return folder + QLatin1Char('/') + coverImagePath;
}
