#pragma once

#include "LibraryListModels.h"
#include "Song.h"

#include <QAbstractListModel>
#include <QList>

// The play queue: the songs in play order and the position of the current one. A batch of songs
// goes in with one insertion, and a replaced queue with one reset, so that a 20,000-song queue is
// announced once and not once per song.
class PlayQueue : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)

public:
    // The library list's song roles, and whether a row is the current one.
    enum Role {
        TitleRole = SongListModel::TitleRole,
        SongRole = SongListModel::SongRole,
        IsCurrentRole = SongListModel::SongRole + 1,
    };
    Q_ENUM(Role)

    explicit PlayQueue(QObject *parent = nullptr);

    const QList<Song> &songs() const { return m_songs; }
    int count() const { return int(m_songs.size()); }
    bool isEmpty() const { return m_songs.isEmpty(); }
    const Song &at(int position) const { return m_songs.at(position); }
    int currentIndex() const { return m_currentIndex; }

    // Replaces the whole queue (one reset). The index is left as it is.
    void setSongs(const QList<Song> &songs);
    // The index as written; it may lie outside the queue until the next move brings it back.
    void setCurrentIndex(int index);
    // Appends one song at the end.
    void append(const Song &song);
    // Appends the songs in order, leaving out every song equal (in all fields) to one already
    // queued or to an earlier one of the batch; one insertion for the whole batch.
    void appendUnique(const QList<Song> &songs);
    // The first position holding a song equal to the given one in all fields, or -1.
    int indexOf(const Song &song) const;
    // A position drawn uniformly from the queue other than `old`; `old` itself below two songs.
    int drawShuffleIndex(int old) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void currentIndexChanged();
    // The songs of the queue changed (replaced or appended to): once per batch.
    void songsChanged();

private:
    void markRow(int row);

    QList<Song> m_songs;
    int m_currentIndex = 0;
};
