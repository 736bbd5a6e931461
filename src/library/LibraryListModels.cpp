/*
 * Two list models over the library. SongListModel serves songs through roles that other song lists
 * can share via songData and songRoleNames. AlbumListModel serves albums and turns each album's
 * songs into a list of variants. setSongs compares rows by file path to choose between a full
 * reset and narrower row signals, while setAlbums always resets. Both models emit countChanged
 * only when the row count changes, after the model signals, so count already returns the new
 * value.
 */
#include "LibraryListModels.h"

#include <QVariantList>

#include <algorithm>

SongListModel::SongListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void SongListModel::setSongs(const QList<Song> &songs)
{
    const qsizetype oldCount = m_songs.size();
    const qsizetype newCount = songs.size();
    const qsizetype kept = std::min(oldCount, newCount);
    // Rows are compared by position, and only over the prefix both lists share; rows past the
    // shorter list are the ones inserted or removed at the end.
    const auto sameFile = [&](qsizetype row) { return songs.at(row).filePath() == m_songs.at(row).filePath(); };
    qsizetype row = 0;
    while (row < kept && sameFile(row))
        ++row;
    // For example, old [a, b, c] and new [a, c] differ in file at row 1, so the model resets. Old
    // [a, b] and new [a, b, c] agree on every shared row, so row 2 is inserted.
    if (row < kept) {
        // A file moved or was replaced inside the list: the rows are new.
        beginResetModel();
        m_songs = songs;
        endResetModel();
    } else {
        // firstChanged and lastChanged bound the shared rows whose whole record differs, so one
        // dataChanged covers them all. A song retagged in row 5 of 10 gives the range 5..5.
        qsizetype firstChanged = 0;
        while (firstChanged < kept && songs.at(firstChanged) == m_songs.at(firstChanged))
            ++firstChanged;
        // When every shared row is equal, firstChanged reaches kept and lastChanged stays at kept
        // - 1 below it. With kept = 3 that is 3 and 2, so no dataChanged is emitted.
        qsizetype lastChanged = kept - 1;
        while (lastChanged >= firstChanged && songs.at(lastChanged) == m_songs.at(lastChanged))
            --lastChanged;
        // m_songs is replaced between the begin and end calls, so views see the old count before
        // the change and the new count after it. The dataChanged rows lie below kept, so they are
        // valid in both lists.
        if (newCount > oldCount) {
            beginInsertRows({}, int(oldCount), int(newCount) - 1);
            m_songs = songs;
            endInsertRows();
        } else if (newCount < oldCount) {
            beginRemoveRows({}, int(newCount), int(oldCount) - 1);
            m_songs = songs;
            endRemoveRows();
        } else {
            m_songs = songs;
        }
        if (firstChanged <= lastChanged)
            emit dataChanged(index(int(firstChanged)), index(int(lastChanged)));
    }
    if (oldCount != newCount)
        emit countChanged();
}

// A linear scan that returns the first row holding the id.
int SongListModel::rowOfId(const QUuid &id) const
{
    for (qsizetype row = 0; row < m_songs.size(); ++row) {
        if (m_songs.at(row).id() == id)
            return int(row);
    }
    return -1;
}

Song SongListModel::songAt(int row) const
{
    // An out-of-range row yields a default Song instead of failing, so QML callers may pass any
    // row.
    return row >= 0 && row < m_songs.size() ? m_songs.at(row) : Song();
}

int SongListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_songs.size());
}

QVariant SongListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_songs.size())
        return {};
    return songData(m_songs.at(index.row()), role);
}

QVariant SongListModel::songData(const Song &song, int role)
{
    switch (role) {
    case IdRole:
        return song.id();
    // DisplayRole shares the title case, so plain views that ask for no custom role show titles.
    case Qt::DisplayRole:
    case TitleRole:
        return song.title();
    case ArtistRole:
        return song.artist();
    case AlbumRole:
        return song.album();
    case TrackNumberRole:
        return song.trackNumber();
    case YearRole:
        return song.year();
    case GenreRole:
        return song.genre();
    case DurationRole:
        return song.duration();
    case FilePathRole:
        return song.filePath();
    case CoverImagePathRole:
        return song.coverImagePath();
    case SongRole:
        // SongRole gives QML the whole record as a Song wrapped in a variant.
        return QVariant::fromValue(song);
    default:
        return {};
    }
}

QHash<int, QByteArray> SongListModel::roleNames() const { return songRoleNames(); }

// These are the property names that QML delegates read; the function is static so other song lists
// can answer with the same names.
QHash<int, QByteArray> SongListModel::songRoleNames()
{
    return {{IdRole, "id"},
            {TitleRole, "title"},
            {ArtistRole, "artist"},
            {AlbumRole, "album"},
            {TrackNumberRole, "trackNumber"},
            {YearRole, "year"},
            {GenreRole, "genre"},
            {DurationRole, "duration"},
            {FilePathRole, "filePath"},
            {CoverImagePathRole, "coverImagePath"},
            {SongRole, "song"}};
}

AlbumListModel::AlbumListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void AlbumListModel::setAlbums(const QList<Album> &albums)
{
    // The sizes are compared before the assignment, because after it both lists are the same.
    const bool countChanges = albums.size() != m_albums.size();
    beginResetModel();
    m_albums = albums;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

Album AlbumListModel::albumAt(int row) const
{
    return row >= 0 && row < m_albums.size() ? m_albums.at(row) : Album();
}

int AlbumListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_albums.size());
}

QVariant AlbumListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_albums.size())
        return {};
    const Album &album = m_albums.at(index.row());
    switch (role) {
    case IdRole:
        return album.id();
    case Qt::DisplayRole:
    case TitleRole:
        return album.title();
    case ArtistRole:
        return album.artist();
    case CoverImageRole:
        return album.coverImage();
    case SongCountRole:
        return int(album.songs().size());
    case SongsRole: {
        // The songs are copied into a new QVariantList each time this role is read, so the cost
        // grows with the album's size.
        QVariantList songs;
        songs.reserve(album.songs().size());
        for (const Song &song : album.songs())
            songs.append(QVariant::fromValue(song));
        return songs;
    }
    case AlbumRole:
        return QVariant::fromValue(album);
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumListModel::roleNames() const
{
    return {{IdRole, "id"},       {TitleRole, "title"}, {ArtistRole, "artist"}, {CoverImageRole, "coverImage"},
            {SongCountRole, "songCount"}, {SongsRole, "songs"}, {AlbumRole, "album"}};
}
