#pragma once

#include <QString>

class AppSettingsManager;
class MusicPlayerManager;
class StatisticsDatabase;
class StatisticsManager;

// The laboratory's data reset: forgets the app's preferences, puts the settings document back to
// its defaults and empties the listening statistics. Favourites, playlists, the saved queue, the
// library cache, the covers and the playback log stay. Every failure is printed and passed over,
// and the steps after it still run; the result tells the screen whether the statistics went.
class LabManager
{
public:
    struct Result
    {
        bool statisticsReset = false;
        QString statisticsError; // why they were not, as printed
    };

    LabManager(AppSettingsManager &settings, StatisticsDatabase &database, StatisticsManager &statistics,
               const MusicPlayerManager &player);

    Result resetAllData();

private:
    Result resetStatistics();

    AppSettingsManager &m_settings;
    StatisticsDatabase &m_database;
    StatisticsManager &m_statistics;
    const MusicPlayerManager &m_player;
};
