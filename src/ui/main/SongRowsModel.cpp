/*
 * Identity proxy over a song list that adds a duration text, a current-song flag and the "songId"
 * role, and passes clicks to SongListController. It keeps the player's current song id in
 * m_markedId. On each change it finds the old row and the new row and announces IsCurrentRole for
 * those two rows only, mapping through each proxy down to the library model when the chain reaches
 * one. countChanged follows every insert, removal, reset and layout change.
 */
#include "SongRowsModel.h"

#include "DisplayFormat.h"
#include "LibraryListModels.h"
#include "SongListController.h"

SongRowsModel::SongRowsModel(QObject *parent) : QIdentityProxyModel(parent)
{
    // Inserted and removed rows change the count directly.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &SongRowsModel::countChanged);
    // A filter proxy underneath may change its rows as one new layout (a new album, say).
    connect(this, &QAbstractItemModel::modelReset, this, &SongRowsModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &SongRowsModel::countChanged);
}

void SongRowsModel::setSongs(QAbstractItemModel *songs)
{
    // Setting the same source again does not reset the rows.
    if (songs == sourceModel())
        return;
    setSourceModel(songs);
    emit songsChanged();
    // The count of the new source is announced even when the reset already did so through
    // modelReset.
    emit countChanged();
}

void SongRowsModel::setPlayer(MusicPlayerManager *player)
{
    if (player == m_player)
        return;
    // A list keeps the player it was first given.
    if (m_player)
        return;
    m_player = player;
    if (m_player) {
        // Only the current song's rows change their flag, so they are found and announced instead
        // of re-reading every row.
        connect(m_player, &MusicPlayerManager::currentSongChanged, this, &SongRowsModel::followCurrentSong);
        connect(m_player, &MusicPlayerManager::isPlayingChanged, this, &SongRowsModel::playingChanged);
    }
    emit playerChanged();
    // The flags and the playing state are announced at once, so rows that are current when the
    // player arrives get marked.
    emit playingChanged();
    followCurrentSong();
}

QVariant SongRowsModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case DurationTextRole:
        return DisplayFormat::duration(QIdentityProxyModel::data(index, SongListModel::DurationRole).toDouble());
    case IsCurrentRole: {
        // Without a player or a current song no row is current.
        if (!m_player || !m_player->currentSong())
            return false;
        // Matched by IdRole, the same id test that SongListController::isCurrent uses.
        return QIdentityProxyModel::data(index, SongListModel::IdRole).toUuid() == m_player->currentSong()->id();
    }
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QHash<int, QByteArray> SongRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    // "id" cannot be a delegate's property name in QML.
    names.insert(SongListModel::IdRole, "songId");
    names.insert(DurationTextRole, "durationText");
    names.insert(IsCurrentRole, "isCurrent");
    return names;
}

void SongRowsModel::handleTap(int row)
{
    // This proxy is passed as the model, so the queue is built from these rows in this order.
    if (m_player)
        SongListController::handleTap(*m_player, *this, row);
}

bool SongRowsModel::playing() const { return m_player && m_player->isPlaying(); }

QString SongRowsModel::maskIcon(bool current, bool playing)
{
    // Pause only on the current row while playing: the current row while paused shows play.
    return current && playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

bool SongRowsModel::showsNowPlayingMark(bool current, bool playing, bool hovered)
{
    // Hovering hides the mark even on the row that is playing.
    return current && playing && !hovered;
}

int SongRowsModel::rowOfId(const QUuid &id) const
{
    // A null id, which means no song, or a missing source matches no row.
    if (id.isNull() || !sourceModel())
        return -1;
    // Collects the proxy chain from this model down to the model underneath.
    QList<const QAbstractProxyModel *> proxies{this};
    const QAbstractItemModel *model = sourceModel();
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model)) {
        proxies.append(proxy);
        model = proxy->sourceModel();
    }
    // The library finds the row by id, and the index is then mapped up through each proxy in
    // reverse. An absent id or a filtered-out row gives an invalid index, which ends in -1.
    if (const auto *library = qobject_cast<const SongListModel *>(model)) {
        QModelIndex at = library->index(library->rowOfId(id), 0);
        for (auto proxy = proxies.crbegin(); proxy != proxies.crend() && at.isValid(); ++proxy)
            at = (*proxy)->mapFromSource(at);
        return at.isValid() ? at.row() : -1;
    }
    // Any other bottom model is searched row by row on this model's IdRole.
    const int count = rowCount();
    for (int row = 0; row < count; ++row) {
        if (index(row, 0).data(SongListModel::IdRole).toUuid() == id)
            return row;
    }
    return -1;
}

void SongRowsModel::announceCurrent(int row)
{
    // -1, meaning no row, is skipped.
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, 0), {IsCurrentRole});
}

void SongRowsModel::followCurrentSong()
{
    const QUuid current = m_player && m_player->currentSong() ? m_player->currentSong()->id() : QUuid();
    // The same id as before has nothing to re-mark.
    if (current == m_markedId)
        return;
    // The old row is looked up before m_markedId changes, so the old row loses its flag and the
    // new row gains it.
    const int oldRow = rowOfId(m_markedId);
    m_markedId = current;
    announceCurrent(oldRow);
    announceCurrent(rowOfId(current));
}
