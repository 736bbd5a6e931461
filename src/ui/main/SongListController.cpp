/*
 * Turns a click on a song row into player calls. The current row only toggles pause, and any other
 * row rebuilds the queue from its list and plays the clicked song. The model overload reads the
 * clicked row's song first and collects the whole list only when the queue is rebuilt.
 */
#include "SongListController.h"

#include "LibraryListModels.h"
#include "MusicPlayerManager.h"

#include <QIdentityProxyModel>

namespace SongListController {

bool isCurrent(const MusicPlayerManager &player, const Song &song)
{
    const auto &current = player.currentSong();
    // Compared by id only, so a song whose other fields changed still counts as current.
    return current && current->id() == song.id();
}

void appendAllSongsToPlaylist(MusicPlayerManager &player, const QList<Song> &allSongs)
{
    player.appendToPlaylist(allSongs);
}

void handleTap(MusicPlayerManager &player, const QList<Song> &allSongs, const Song &song)
{
    if (isCurrent(player, song)) {
        if (!player.hasAudioPlayer())
            return;
        if (player.isPlaying())
            player.pause();
        else
            player.resume();
        return;
    }
    // Emptying the queue before appending means the skipping of already queued songs can remove
    // only duplicates within allSongs, so the list is queued in full.
    player.setCurrentPlaylist({});
    player.setCurrentIndex(0);
    player.stop();
    appendAllSongsToPlaylist(player, allSongs);
    player.playSong(song);
}

QList<Song> songsOf(const QAbstractItemModel &rows)
{
    const QAbstractItemModel *model = &rows;
    // Identity proxies keep the rows as they are, so the library's list serves directly.
    while (const auto *identity = qobject_cast<const QIdentityProxyModel *>(model)) {
        // A proxy without a source ends the walk, and the rows are then read from the given model.
        if (!identity->sourceModel())
            break;
        model = identity->sourceModel();
    }
    if (const auto *library = qobject_cast<const SongListModel *>(model))
        return library->songs();
    // Any other model is read through SongRole, one row at a time, in row order.
    QList<Song> songs;
    const int count = rows.rowCount();
    songs.reserve(count);
    for (int row = 0; row < count; ++row)
        songs.append(rows.index(row, 0).data(SongListModel::SongRole).value<Song>());
    return songs;
}

void handleTap(MusicPlayerManager &player, const QAbstractItemModel &rows, int row)
{
    // A row outside the model does nothing.
    if (row < 0 || row >= rows.rowCount())
        return;
    const Song song = rows.index(row, 0).data(SongListModel::SongRole).value<Song>();
    // The current row never touches the list, so it is not collected for it.
    if (isCurrent(player, song)) {
        handleTap(player, QList<Song>(), song);
        return;
    }
    handleTap(player, songsOf(rows), song);
}

} // namespace SongListController
