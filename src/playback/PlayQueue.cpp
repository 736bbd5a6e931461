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

namespace {

// A song seen by the de-duplication, looked at where it lies rather than copied. Equal songs share
// their id, so the id alone is a hash that agrees with full Song equality and spares normalising
// six texts per song; the comparison itself still takes all ten fields.
struct SongKey
{
    const Song *song;
    friend bool operator==(SongKey a, SongKey b) { return *a.song == *b.song; }
};

size_t qHash(SongKey key, size_t seed = 0) { return qHash(key.song->id(), seed); }

} // namespace

void PlayQueue::appendUnique(const QList<Song> &songs)
{
    QSet<SongKey> seen;
    seen.reserve(m_songs.size() + songs.size());
    for (const Song &song : m_songs)
        seen.insert({&song});
    QList<const Song *> added;
    added.reserve(songs.size());
    for (const Song &song : songs) {
        const qsizetype before = seen.size();
        seen.insert({&song});
        if (seen.size() != before)
            added.append(&song);
    }
    if (added.isEmpty())
        return;
    const int first = count();
    beginInsertRows({}, first, first + int(added.size()) - 1);
    if (m_songs.isEmpty() && added.size() == songs.size()) {
        // The usual refill of an emptied queue: the list is taken as it is, shared, not copied.
        m_songs = songs;
    } else {
        // A list that shares its data with `songs` keeps that data alive, so the pointers stay
        // valid when the queue's own storage grows.
        m_songs.reserve(m_songs.size() + added.size());
        for (const Song *song : std::as_const(added))
            m_songs.append(*song);
    }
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
    if (role == IsCurrentRole)
        return index.row() == m_currentIndex;
    return SongListModel::songData(m_songs.at(index.row()), role);
}

QHash<int, QByteArray> PlayQueue::roleNames() const
{
    QHash<int, QByteArray> names = SongListModel::songRoleNames();
    // "id" cannot be a delegate's property name in QML.
    names.insert(SongListModel::IdRole, "songId");
    names.insert(IsCurrentRole, "isCurrent");
    return names;
}
