#pragma once

#include "Song.h"

#include <QList>

class MusicPlayerManager;
class QAbstractItemModel;

// What a click on a song row does, the same in every song list.
namespace SongListController {

// On the current song's row: pause while playing, else resume; nothing while no audio is loaded,
// and the queue is left alone. On any other row: empty the queue, point it at 0, stop the player
// (closing the running listening session), queue the row's whole list, each song once, and play
// the clicked song.
void handleTap(MusicPlayerManager &player, const QList<Song> &allSongs, const Song &song);

// The same click on a row of any list model of songs: the library's song model or a proxy over
// it (each row's record is read through SongListModel::SongRole). The list queued is the model's
// rows in their order.
void handleTap(MusicPlayerManager &player, const QAbstractItemModel &rows, int row);

// Appends the list to the player's queue in order, skipping songs already queued (equal in every
// field), as one change of the queue.
void appendAllSongsToPlaylist(MusicPlayerManager &player, const QList<Song> &allSongs);

// The songs of a list model in row order: the library's own list when the model is the library's
// song model (or an identity proxy over it), else read row by row.
QList<Song> songsOf(const QAbstractItemModel &rows);

// A row is current when the player's current song has the row's song id.
bool isCurrent(const MusicPlayerManager &player, const Song &song);

} // namespace SongListController
