#pragma once

#include "Song.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "MusicPlayerManager.h"

// The rows of a song list: each song's texts, its duration as shown and whether it is the
// player's current song; the click on a row and the thumbnail's marks are decided here.
class SongRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<Song> songs READ songs WRITE setSongs NOTIFY songsChanged)
    Q_PROPERTY(MusicPlayerManager *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int count READ count NOTIFY songsChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    enum Role {
        SongIdRole = Qt::UserRole + 1,
        TitleRole,
        ArtistRole,
        AlbumRole,
        DurationTextRole,
        CoverImagePathRole,
        IsCurrentRole,
        // The whole song, for what acts on it (the context menu).
        SongRole,
    };

    explicit SongRowsModel(QObject *parent = nullptr);

    QList<Song> songs() const { return m_songs; }
    void setSongs(const QList<Song> &songs);
    MusicPlayerManager *player() const { return m_player; }
    void setPlayer(MusicPlayerManager *player);
    int count() const { return static_cast<int>(m_songs.size()); }
    bool playing() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The click on a row (see SongListController::handleTap).
    Q_INVOKABLE void handleTap(int row);
    // The hover mask's icon: pause on the current row while playing, else play.
    Q_INVOKABLE static QString maskIcon(bool current, bool playing);
    // The accent outline and badge: on the current row while it plays and is not hovered.
    Q_INVOKABLE static bool showsNowPlayingMark(bool current, bool playing, bool hovered);

signals:
    void songsChanged();
    void playerChanged();
    // The player's play state changed, which changes the marks of the current row.
    void playingChanged();

private:
    void refreshCurrentRows();

    QList<Song> m_songs;
    QPointer<MusicPlayerManager> m_player;
};
