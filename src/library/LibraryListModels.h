#pragma once

#include "Song.h"

#include <QAbstractListModel>

// The library's songs for list views, one row per song, keyed by the song's id.
class SongListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        ArtistRole,
        AlbumRole,
        TrackNumberRole,
        YearRole,
        GenreRole,
        DurationRole,
        FilePathRole,
        CoverImagePathRole,
        SongRole, // the whole record
    };
    Q_ENUM(Role)

    explicit SongListModel(QObject *parent = nullptr);

    int count() const { return int(m_songs.size()); }
    const QList<Song> &songs() const { return m_songs; }
    // Publishes a new list with the smallest announcement that describes it: nothing for the same
    // list, changed rows (and rows added or taken at the end) when every row that stays holds the
    // same file as before, and a reset only when files moved. Views then keep their scroll position
    // across a reload of the same library.
    void setSongs(const QList<Song> &songs);
    Q_INVOKABLE Song songAt(int row) const;
    // A song's value for one of the roles above; every list of songs answers through this.
    static QVariant songData(const Song &song, int role);
    static QHash<int, QByteArray> songRoleNames();
    // The row of the song with this id, or -1.
    int rowOfId(const QUuid &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Song> m_songs;
};

// The library's albums for grid views, ordered by title.
class AlbumListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        ArtistRole,
        CoverImageRole,
        SongCountRole,
        SongsRole, // the album's songs as a list of song records
        AlbumRole, // the whole record
    };
    Q_ENUM(Role)

    explicit AlbumListModel(QObject *parent = nullptr);

    int count() const { return int(m_albums.size()); }
    const QList<Album> &albums() const { return m_albums; }
    void setAlbums(const QList<Album> &albums);
    Q_INVOKABLE Album albumAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Album> m_albums;
};
