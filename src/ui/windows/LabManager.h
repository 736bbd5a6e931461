#pragma once

#include <QObject>
#include <QString>

#include <functional>

class AppSettingsManager;
class StatisticsDatabase;
class StatisticsManager;

// The laboratory's data reset: forgets the app's preferences, puts the settings document back to
// its defaults and empties the listening statistics. Favourites, playlists, the saved queue, the
// library cache, the covers and the playback log stay. Every failure is printed and passed over,
// and the steps after it still run; the result tells the screen whether the statistics went.
// The statistics are emptied behind the writes queued before, on the database's worker, so the
// result comes later, through the event loop: the window never waits for the database. The
// playing song goes on in a session of its own once the tables are empty, or in its own row when
// they could not be emptied (see StatisticsManager::resetStatisticsLater).
class LabManager
{
public:
    struct Result
    {
        bool statisticsReset = false;
        QString statisticsError; // why they were not, as printed
    };

    LabManager(AppSettingsManager &settings, StatisticsDatabase &database, StatisticsManager &statistics);

    // Resets the preferences and the settings at once, then the statistics; done gets the result
    // on the context's thread, unless the context has gone by then.
    void resetAllData(QObject *context, std::function<void(const Result &)> done);

private:
    void resetStatistics(QObject *context, std::function<void(const Result &)> done);

    AppSettingsManager &m_settings;
    StatisticsDatabase &m_database;
    StatisticsManager &m_statistics;
};
