#include "PlayQueue.h"

#include <QRandomGenerator>
#include <QSet>

PlayQueue::PlayQueue(QObject *parent)
    : QAbstractListModel(parent)
{
}

void PlayQueue::setSongs(const QList<Song> &songs)
{
    const bool countChanges = songs.size() != m_songs.size();
    beginResetModel();
    m_songs = songs;
    endResetModel();
    if (countChanges)
        emit countChanged();
    emit songsChanged();
}

void PlayQueue::setCurrentIndex(int index)
{
    const int old = m_currentIndex;
    m_currentIndex = index;
    if (old != index) {
        markRow(old);
        markRow(index);
    }
    emit currentIndexChanged();
}

void PlayQueue::markRow(int row)
{
    if (row >= 0 && row < m_songs.size())
        emit dataChanged(index(row), index(row), {IsCurrentRole});
}

void PlayQueue::append(const Song &song)
{
    const int row = count();
    beginInsertRows({}, row, row);
    m_songs.append(song);
    endInsertRows();
    emit countChanged();
    emit songsChanged();
}

void PlayQueue::appendUnique(const QList<Song> &songs)
{
    QSet<Song> seen(m_songs.cbegin(), m_songs.cend());
    seen.reserve(m_songs.size() + songs.size());
    QList<Song> added;
    added.reserve(songs.size());
    for (const Song &song : songs) {
        if (!seen.contains(song)) {
            seen.insert(song);
            added.append(song);
        }
    }
    if (added.isEmpty())
        return;
    const int first = count();
    beginInsertRows({}, first, first + int(added.size()) - 1);
    if (m_songs.isEmpty())
        m_songs = std::move(added);
    else
        m_songs.append(added);
    endInsertRows();
    emit countChanged();
    emit songsChanged();
}

int PlayQueue::indexOf(const Song &song) const
{
    return int(m_songs.indexOf(song));
}

int PlayQueue::drawShuffleIndex(int old) const
{
    const int size = count();
    if (size < 2)
        return old;
    int drawn = old;
    // bounded() draws without modulo bias; only an immediate repeat is drawn again.
    while (drawn == old)
        drawn = int(QRandomGenerator::global()->bounded(quint32(size)));
    return drawn;
}

int PlayQueue::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PlayQueue::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Song &song = m_songs.at(index.row());
    switch (role) {
    case IdRole:
        return song.id();
    case Qt::DisplayRole:
    case TitleRole:
        return song.title();
    case ArtistRole:
        return song.artist();
    case AlbumRole:
        return song.album();
    case DurationRole:
        return song.duration();
    case FilePathRole:
        return song.filePath();
    case CoverImagePathRole:
        return song.coverImagePath();
    case IsCurrentRole:
        return index.row() == m_currentIndex;
    case SongRole:
        return QVariant::fromValue(song);
    default:
        return {};
    }
}

QHash<int, QByteArray> PlayQueue::roleNames() const
{
    return {{IdRole, "songId"},
            {TitleRole, "title"},
            {ArtistRole, "artist"},
            {AlbumRole, "album"},
            {DurationRole, "duration"},
            {FilePathRole, "filePath"},
            {CoverImagePathRole, "coverImagePath"},
            {IsCurrentRole, "isCurrent"},
            {SongRole, "song"}};
}
