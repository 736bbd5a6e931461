#pragma once

#include "Song.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include "FavoriteSongsManager.h"
#include "LibraryListModels.h"
#include "LocalizationManager.h"
#include "MusicPlayerManager.h"

// A view's share of the library's one song model, with what a song row shows beyond the song's
// own fields: whether it is the player's current song and the duration as text. A click on a row
// follows the song lists' click rule with this list, in its order, as the queue.
class PlayableSongsModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(SongListModel *songs READ songs WRITE setSongs NOTIFY songsChanged)
    Q_PROPERTY(MusicPlayerManager *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY countChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    enum Role {
        IsCurrentRole = SongListModel::SongRole + 100,
        DurationTextRole,
        NextRole, // first free role for subclasses
    };

    explicit PlayableSongsModel(QObject *parent = nullptr);

    SongListModel *songs() const { return m_songs; }
    void setSongs(SongListModel *songs);
    MusicPlayerManager *player() const { return m_player; }
    void setPlayer(MusicPlayerManager *player);
    int count() const { return rowCount(); }
    bool isEmpty() const { return rowCount() == 0; }
    bool playing() const;

    Song songAt(int row) const;
    // The rows' songs in row order.
    QList<Song> rowSongs() const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The click on a row.
    Q_INVOKABLE void handleTap(int row);
    // The marks of a song row's thumbnail, as the library's song list draws them.
    Q_INVOKABLE static QString maskIcon(bool current, bool playing);
    Q_INVOKABLE static bool showsNowPlayingMark(bool current, bool playing, bool hovered);

signals:
    void songsChanged();
    void playerChanged();
    void countChanged();
    void playingChanged();

protected:
    // Re-announces every row for these roles (texts that follow the language, for instance).
    void refreshAllRows(const QList<int> &roles);

private:
    void followCurrentSong();
    // Announces the rows of one song id as changed in whether they are current.
    void refreshRowsOf(const QUuid &id);

    QPointer<SongListModel> m_songs;
    QPointer<MusicPlayerManager> m_player;
    QUuid m_currentId;
};

// One album's tracks: the library's rows whose file is one of the album's songs, in the album's
// order. Rows are matched by file path, which outlives a library reload, so an open album keeps
// its tracks while the library is loaded again underneath it.
class AlbumTracksModel : public PlayableSongsModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Album album READ album WRITE setAlbum NOTIFY albumChanged)
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY localizationChanged)

public:
    enum Role {
        NumberTextRole = PlayableSongsModel::NextRole, // the position in the album, from 1, as text
    };

    explicit AlbumTracksModel(QObject *parent = nullptr);

    Album album() const { return m_album; }
    void setAlbum(const Album &album);
    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);

    // The position number through the string tables' "%lld"; the plain number where none has it.
    static QString numberText(const LocalizationManager *localization, qint64 number);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void albumChanged();
    void localizationChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    qsizetype positionOf(const QModelIndex &sourceIndex) const;

    Album m_album;
    // File path -> position in the album.
    QHash<QString, qsizetype> m_positions;
    QPointer<LocalizationManager> m_localization;
};

// The favourite songs among the library's, in library order; follows every change of the
// favourites and of the library.
class FavoriteSongsModel : public PlayableSongsModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FavoriteSongsManager *favorites READ favorites WRITE setFavorites NOTIFY favoritesChanged)

public:
    explicit FavoriteSongsModel(QObject *parent = nullptr);

    FavoriteSongsManager *favorites() const { return m_favorites; }
    void setFavorites(FavoriteSongsManager *favorites);

signals:
    void favoritesChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<FavoriteSongsManager> m_favorites;
};
