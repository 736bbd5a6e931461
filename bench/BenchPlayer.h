#pragma once

#include "AppSettingsManager.h"
#include "Clock.h"
#include "MusicPlayerManager.h"
#include "NowPlayingCenter.h"
#include "PlaybackLogger.h"
#include "PlaylistStateManager.h"
#include "RemoteCommandCenter.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"

#include <utility>

// The controller with the real stores and statistics in the app's data folder (see
// BenchSupport::keepAppDataIn), playing through the given audio output.
template <typename AudioOutput>
struct BenchPlayer
{
    template <typename... Arguments>
    explicit BenchPlayer(Arguments &&...arguments)
        : audio(std::forward<Arguments>(arguments)...)
    {
    }

    AudioOutput audio;
    StatisticsDatabase database{StatisticsDatabase::defaultFilePath(), SystemClock::instance()};
    StatisticsManager statistics{database, SystemClock::instance()};
    AppSettingsManager settings;
    PlaylistStateManager playlistState;
    PlaybackLogger logger;
    NowPlayingCenter nowPlaying;
    RemoteCommandCenter commands;
    MusicPlayerManager player{{audio, settings, playlistState, statistics, logger, nowPlaying, commands}};
};
