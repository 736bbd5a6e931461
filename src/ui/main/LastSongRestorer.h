#pragma once

#include "AppSettings.h"
#include "PlaylistState.h"
#include "Song.h"

#include <QList>

#include <optional>

class MusicPlayerManager;

// Brings back, at launch, the queue last started from a list and the song last started in it,
// loaded paused. Every step is reported on the console with the "[Restore] " tag.
class LastSongRestorer
{
public:
    struct Plan
    {
        QList<Song> queue;
        qsizetype index = 0;
        double position = 0;
    };

    // Works out the restored queue, the song to prepare and the position to prepare it at, printing
    // the lines up to the final index. Nothing when no saved path is found in the library.
    //
    // The saved position belongs to the song named by lastPlayedSongPath, so it is applied only
    // when that song is the one chosen; any other song starts at 0. Without that song, the saved
    // index is taken as a position in the saved queue: the path saved there is looked up in the
    // restored queue, and only when that path is gone is the index held inside the restored queue.
    static std::optional<Plan> plan(const PlaylistState &saved, const AppSettings &settings,
                                    const QList<Song> &loadedSongs);

    // Hands the plan to the player: queue, index and current song, then prepares the song paused.
    static void apply(const Plan &plan, MusicPlayerManager &player);

    // plan() then apply(); answers whether a song was restored.
    static bool restore(const PlaylistState &saved, const AppSettings &settings, const QList<Song> &loadedSongs,
                        MusicPlayerManager &player);

    // The console form of a list of texts: ["a", "b \"c\""].
    static QString quotedList(const QStringList &texts);
};
