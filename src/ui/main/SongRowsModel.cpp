#include "SongRowsModel.h"

#include "DisplayFormat.h"
#include "MusicPlayerManager.h"
#include "SongListController.h"

SongRowsModel::SongRowsModel(QObject *parent) : QAbstractListModel(parent) {}

void SongRowsModel::setSongs(const QList<Song> &songs)
{
    beginResetModel();
    m_songs = songs;
    endResetModel();
    emit songsChanged();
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
        connect(m_player, &MusicPlayerManager::currentSongChanged, this, &SongRowsModel::refreshCurrentRows);
        connect(m_player, &MusicPlayerManager::isPlayingChanged, this, &SongRowsModel::playingChanged);
    }
    emit playerChanged();
    refreshCurrentRows();
}

int SongRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant SongRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_songs.size())
        return {};
    const Song &song = m_songs.at(index.row());
    switch (role) {
    case SongIdRole: return song.id();
    case TitleRole: return song.title();
    case ArtistRole: return song.artist();
    case AlbumRole: return song.album();
    case DurationTextRole: return DisplayFormat::duration(song.duration());
    case CoverImagePathRole: return song.coverImagePath();
    case IsCurrentRole: return m_player && SongListController::isCurrent(*m_player, song);
    case SongRole: return QVariant::fromValue(song);
    default: return {};
    }
}

QHash<int, QByteArray> SongRowsModel::roleNames() const
{
    return {
        {SongIdRole, "songId"},
        {TitleRole, "title"},
        {ArtistRole, "artist"},
        {AlbumRole, "album"},
        {DurationTextRole, "durationText"},
        {CoverImagePathRole, "coverImagePath"},
        {IsCurrentRole, "isCurrent"},
        {SongRole, "song"},
    };
}

void SongRowsModel::handleTap(int row)
{
    if (!m_player || row < 0 || row >= m_songs.size())
        return;
    SongListController::handleTap(*m_player, m_songs, m_songs.at(row));
}

bool SongRowsModel::playing() const { return m_player && m_player->isPlaying(); }

QString SongRowsModel::maskIcon(bool current, bool playing)
{
    return current && playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

bool SongRowsModel::showsNowPlayingMark(bool current, bool playing, bool hovered)
{
    return current && playing && !hovered;
}

void SongRowsModel::refreshCurrentRows()
{
    if (!m_songs.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {IsCurrentRole});
}
