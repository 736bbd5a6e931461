#include "LabManager.h"

#include "AppSettingsManager.h"
#include "Console.h"
#include "MusicPlayerManager.h"
#include "StatisticsDatabase.h"
#include "StatisticsLines.h"
#include "StatisticsManager.h"
#include "UserDefaults.h"

LabManager::LabManager(AppSettingsManager &settings, StatisticsDatabase &database, StatisticsManager &statistics,
                       const MusicPlayerManager &player)
    : m_settings(settings), m_database(database), m_statistics(statistics), m_player(player)
{
}

LabManager::Result LabManager::resetAllData()
{
    UserDefaults::clearDomain();
    UserDefaults::sync();
    Console::printLine(QStringLiteral("UserDefaults cleared"));

    m_settings.resetToDefaults();

    return resetStatistics();
}

LabManager::Result LabManager::resetStatistics()
{
    Result result;
    if (!m_database.dbQueue()) {
        result.statisticsError = QStringLiteral("Statistics database is not open; statistics reset skipped");
        Console::printLine(result.statisticsError);
        return result;
    }

    // The open session's row is about to go: fold it in and close it first, so that no later flush
    // writes to a row that no longer exists.
    const bool hadSession = m_statistics.currentSession().has_value();
    if (hadSession)
        m_statistics.savePartialSession();

    // The one write the main thread waits for: it runs after the writes queued before it (the
    // closed session's last flush among them), and the screen shows how it went.
    try {
        m_database.resetDatabase();
        result.statisticsReset = true;
        Console::printLine(QStringLiteral("Statistics database reset completed"));
    } catch (const std::exception &e) {
        result.statisticsError = StatisticsLines::describe(e);
        Console::printLine(QStringLiteral("Failed to reset statistics database: ") + result.statisticsError);
    }

    // A song that goes on playing is recorded from here on in a session of its own; a paused one
    // starts its session when it resumes.
    if (hadSession && m_player.isPlaying() && m_player.currentSong())
        m_statistics.startPlayingSession(*m_player.currentSong());
    return result;
}
