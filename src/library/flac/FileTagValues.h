#pragma once

#include "MetadataSource.h"
#include "Song.h"
#include "VorbisCommentList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class MusicFileScanner;

// The working values of one FLAC or Ogg Vorbis file while its sources are applied in turn: the
// metadata source's common keys first, then the file's own Vorbis comments, which win.
class FileTagValues
{
public:
    // How an empty "DATE" (or "YEAR") comment counts: FLAC reads it as no year at all (0), Ogg
    // leaves the year found so far.
    enum class EmptyDate { ClearsYear, KeepsYear };

    // Defaults: the file name without its last extension, "Unknown Artist", "Unknown Album",
    // "Unknown", no track, no year, no cover.
    explicit FileTagValues(const QString &path);

    // Title, artist, album, creation date and artwork, item by item; a later item of a key
    // replaces an earlier one. Items whose value failed to load are passed to `onValueError`.
    template <typename OnValueError>
    void applyCommonKeyItems(const QList<MetadataItem> &items, OnValueError onValueError)
    {
        for (const MetadataItem &item : items) {
            if (!item.commonKey)
                continue;
            if (item.valueError) {
                onValueError(*item.valueError);
                continue;
            }
            applyCommonKeyItem(*item.commonKey, item.value);
        }
    }

    // TITLE, ARTIST, ALBUM and GENRE when not empty (untrimmed), TRACKNUMBER as a whole number,
    // DATE, else YEAR, through the scanner's year rule.
    void applyComments(const VorbisCommentMap &comments, EmptyDate emptyDate);

    bool hasCover() const { return m_cover.has_value(); }
    void setCover(std::optional<QByteArray> cover) { m_cover = std::move(cover); }

    // The cover file name for the final artist and album: an existing file is reused without a
    // write; "default_album" without picture bytes.
    QString coverImagePath(const MusicFileScanner &scanner) const;

    // A new record; a duration that is not finite is stored as 0.
    Song toSong(const QString &path, double duration, const QString &coverImagePath) const;

private:
    void applyCommonKeyItem(const QString &key, const MetadataValue &value);

    QString m_title;
    QString m_artist;
    QString m_album;
    QString m_genre;
    qint64 m_trackNumber = 0;
    qint64 m_year = 0;
    std::optional<QByteArray> m_cover;
};
