/*
 * Holds one file's tag values while they are filled in order, and every later source overrides an
 * earlier one. The constructor sets defaults from the path and the scanner's unknown names.
 * Common-key items then replace title, artist, album, year or cover. Vorbis comments replace any
 * field whose comment is present and usable. coverImagePath must come last, since the cover file
 * name is built from the final artist and album; toSong then copies the fields into a Song.
 */
#include "FileTagValues.h"

#include "CommentText.h"
#include "MusicFileScanner.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The emptiness test comes before trimming: a text of blanks gives an empty field.
void applyText(const MetadataValue &value, QString &field)
{
    // A value that is not text, such as bytes, leaves the field as it is.
    if (const QString *text = std::get_if<QString>(&value); text && !text->isEmpty())
        field = text->trimmed();
}

// The comment text is stored as it stands, untrimmed; a missing or empty comment keeps whatever an
// earlier source set.
void applyComment(const VorbisCommentMap &comments, const QString &key, QString &field)
{
    const auto found = comments.constFind(key);
    if (found != comments.constEnd() && !found->isEmpty())
        field = *found;
}

} // namespace

FileTagValues::FileTagValues(const QString &path)
    : m_title(QFileInfo(path).completeBaseName())
    , m_artist(MusicFileScanner::unknownArtist)
    , m_album(MusicFileScanner::unknownAlbum)
    , m_genre(MusicFileScanner::unknownGenre)
{
}

void FileTagValues::applyCommonKeyItem(const QString &key, const MetadataValue &value)
{
    if (key == MetadataCommonKey::title) {
        applyText(value, m_title);
    } else if (key == MetadataCommonKey::artist) {
        applyText(value, m_artist);
    } else if (key == MetadataCommonKey::albumName) {
        applyText(value, m_album);
    } else if (key == MetadataCommonKey::creationDate) {
        // Any text, an empty one included, replaces the year with what extractYear gives for it; a
        // non-text value keeps the year.
        if (const QString *text = std::get_if<QString>(&value))
            m_year = MusicFileScanner::extractYear(*text);
    } else if (key == MetadataCommonKey::artwork) {
        // Only byte values count as artwork; when several artwork items come, the last one's bytes
        // are kept.
        if (const QByteArray *bytes = std::get_if<QByteArray>(&value))
            m_cover = *bytes;
    }
}

void FileTagValues::applyComments(const VorbisCommentMap &comments, EmptyDate emptyDate)
{
    applyComment(comments, QStringLiteral("TITLE"), m_title);
    applyComment(comments, QStringLiteral("ARTIST"), m_artist);
    applyComment(comments, QStringLiteral("ALBUM"), m_album);
    applyComment(comments, QStringLiteral("GENRE"), m_genre);

    // A present TRACKNUMBER that is not a whole number, such as "3/12", sets the track to 0.
    const auto track = comments.constFind(QStringLiteral("TRACKNUMBER"));
    if (track != comments.constEnd())
        m_trackNumber = CommentText::parseWholeNumber(*track).value_or(0);

    // "YEAR" only counts when there is no "DATE" key at all.
    auto date = comments.constFind(QStringLiteral("DATE"));
    // An empty DATE still counts as present, so under KeepsYear it keeps the earlier year and YEAR
    // is never looked at.
    if (date == comments.constEnd())
        date = comments.constFind(QStringLiteral("YEAR"));
    if (date != comments.constEnd() && (!date->isEmpty() || emptyDate == EmptyDate::ClearsYear))
        m_year = MusicFileScanner::extractYear(*date);
}

QString FileTagValues::coverImagePath(const MusicFileScanner &scanner) const
{
    // Without picture bytes no file is looked up or written.
    if (!m_cover)
        return Song::defaultCover;
    const QString name = MusicFileScanner::coverFileName(m_artist, m_album);
    // The name is checked inside the scanner's cache directory; when a file exists, it is reused
    // and these bytes are not written over it.
    if (QFileInfo::exists(scanner.coverCacheDirectory() + QLatin1Char('/') + name))
        return name;
    return scanner.saveCoverImage(*m_cover, m_artist, m_album);
}

Song FileTagValues::toSong(const QString &path, double duration, const QString &coverImagePath) const
{
    return Song(m_title, m_artist, m_album, m_trackNumber, m_year, m_genre, std::isfinite(duration) ? duration : 0.0,
                path, coverImagePath);
}
