#pragma once

#include "Song.h"

#include <QList>

class MusicPlayerManager;

// What a click on a song row does, the same in every song list.
namespace SongListController {

// On the current song's row: pause while playing, else resume; nothing while no audio is loaded,
// and the queue is left alone. On any other row: empty the queue, point it at 0, stop the player
// (closing the running listening session), queue the row's whole list, each song once, and play
// the clicked song.
void handleTap(MusicPlayerManager &player, const QList<Song> &allSongs, const Song &song);

// Appends the list to the player's queue in order, skipping songs already queued (equal in every
// field).
void appendAllSongsToPlaylist(MusicPlayerManager &player, const QList<Song> &allSongs);

// A row is current when the player's current song has the row's song id.
bool isCurrent(const MusicPlayerManager &player, const Song &song);

} // namespace SongListController
