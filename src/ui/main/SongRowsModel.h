#pragma once

#include <QIdentityProxyModel>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include "MusicPlayerManager.h"

// The rows of a song list: a view over a list model of songs (the library's song model, or a
// proxy over it that chooses and orders rows, like an album's tracks or the favourites) that adds
// what each row shows beyond the song, its duration as text and whether it is the player's current
// song. The click on a row and the thumbnail's marks are decided here, for every song list.
class SongRowsModel : public QIdentityProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *songs READ sourceModel WRITE setSongs NOTIFY songsChanged)
    Q_PROPERTY(MusicPlayerManager *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY countChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    enum Role {
        // Past the library model's own roles.
        DurationTextRole = Qt::UserRole + 100,
        IsCurrentRole,
    };
    Q_ENUM(Role)

    explicit SongRowsModel(QObject *parent = nullptr);

    void setSongs(QAbstractItemModel *songs);
    MusicPlayerManager *player() const { return m_player; }
    void setPlayer(MusicPlayerManager *player);
    int count() const { return rowCount(); }
    bool isEmpty() const { return rowCount() == 0; }
    bool playing() const;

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
    void countChanged();
    // The player's play state changed, which changes the marks of the current row.
    void playingChanged();

private:
    // The current song changed: only the rows that lose and gain the mark are announced.
    void followCurrentSong();
    // The row of a song id: looked up in the library's model under the proxies and mapped up
    // through them; read row by row only over a model of another kind.
    int rowOfId(const QUuid &id) const;
    void announceCurrent(int row);

    QPointer<MusicPlayerManager> m_player;
    // The id the rows were last marked for (null: none).
    QUuid m_markedId;
};
