#pragma once

#include "AppSettingsManager.h"
#include "Clock.h"
#include "FakeAudioPlayer.h"
#include "MusicPlayerManager.h"
#include "NowPlayingCenter.h"
#include "PlaybackLogger.h"
#include "PlaylistStateManager.h"
#include "RemoteCommandCenter.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

// Everything a player works with: real stores and a real statistics database in a temporary
// folder, a clock the test sets, and the fake audio output.
struct PlayerStores
{
    TestEnvironment env;
    SettableClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc())};
    StatisticsDatabase database{env.dataHome() + QStringLiteral("/Quavermill/statistics.sqlite"), clock};
    StatisticsManager statistics{database, clock};
    AppSettingsManager settings;
    PlaylistStateManager playlistState;
    PlaybackLogger logger;
    NowPlayingCenter nowPlaying;
    RemoteCommandCenter commands;
    FakeAudioPlayerFactory factory;

    MusicPlayerManager::Services services()
    {
        return {factory, settings, playlistState, statistics, logger, nowPlaying, commands};
    }

    // A playable song of 200 s (the fake player reads the file's "FAKE 200").
    Song song(const QString &title)
    {
        const QString folder = env.root() + QStringLiteral("/music");
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + title + QStringLiteral(".flac"));
        file.open(QIODevice::WriteOnly);
        file.write("FAKE 200");
        return Song(title, QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2020, QStringLiteral("Pop"), 200.0,
                    file.fileName(), Song::defaultCover);
    }
};
