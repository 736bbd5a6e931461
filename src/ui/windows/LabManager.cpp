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

void LabManager::resetAllData()
{
    UserDefaults::clearDomain();
    UserDefaults::sync();
    Console::printLine(QStringLiteral("UserDefaults cleared"));

    m_settings.resetToDefaults();

    resetStatistics();
}

void LabManager::resetStatistics()
{
    if (!m_database.dbQueue()) {
        Console::printLine(QStringLiteral("Statistics database is not open; statistics reset skipped"));
        return;
    }

    // The open session's row is about to go: fold it in and close it first, so that no later flush
    // writes to a row that no longer exists.
    const bool hadSession = m_statistics.currentSession().has_value();
    if (hadSession)
        m_statistics.savePartialSession();

    try {
        m_database.resetDatabase();
        Console::printLine(QStringLiteral("Statistics database reset completed"));
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("Failed to reset statistics database: ") + StatisticsLines::describe(e));
    }

    // A song that goes on playing is recorded from here on in a session of its own; a paused one
    // starts its session when it resumes.
    if (hadSession && m_player.isPlaying() && m_player.currentSong())
        m_statistics.startPlayingSession(*m_player.currentSong());
}
