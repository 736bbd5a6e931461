#include "SongListController.h"

#include "MusicPlayerManager.h"

namespace SongListController {

bool isCurrent(const MusicPlayerManager &player, const Song &song)
{
    const auto current = player.currentSong();
    return current && current->id() == song.id();
}

void appendAllSongsToPlaylist(MusicPlayerManager &player, const QList<Song> &allSongs)
{
    for (const Song &song : allSongs) {
        if (!player.currentPlaylist().contains(song))
            player.setCurrentPlaylist(player.currentPlaylist() + QList<Song>{song});
    }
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
    player.setCurrentPlaylist({});
    player.setCurrentIndex(0);
    player.stop();
    appendAllSongsToPlaylist(player, allSongs);
    player.playSong(song);
}

} // namespace SongListController
