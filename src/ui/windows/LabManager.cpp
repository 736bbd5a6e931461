#include "LabManager.h"

#include "AppSettingsManager.h"
#include "Console.h"
#include "MusicPlayerManager.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "UserDefaults.h"

LabManager::LabManager(AppSettingsManager &settings, StatisticsDatabase &database, StatisticsManager &statistics,
                       const MusicPlayerManager &player)
    : m_settings(settings), m_database(database), m_statistics(statistics), m_player(player)
{
}

void LabManager::resetAllData(QObject *context, std::function<void(const Result &)> done)
{
    UserDefaults::clearDomain();
    UserDefaults::sync();
    Console::printLine(QStringLiteral("UserDefaults cleared"));

    m_settings.resetToDefaults();

    resetStatistics(context, std::move(done));
}

void LabManager::resetStatistics(QObject *context, std::function<void(const Result &)> done)
{
    if (!m_database.dbQueue()) {
        Result result;
        result.statisticsError = QStringLiteral("Statistics database is not open; statistics reset skipped");
        Console::printLine(result.statisticsError);
        QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
        return;
    }

    // The open session's row is about to go: fold it in and close it first, so that no later flush
    // writes to a row that no longer exists.
    const bool hadSession = m_statistics.currentSession().has_value();
    if (hadSession)
        m_statistics.savePartialSession();

    // Queued after the closed session's last flush; the screen shows how it went.
    m_database.resetDatabaseLater(context, [done](const QString &error) {
        Result result;
        if (error.isEmpty()) {
            result.statisticsReset = true;
            Console::printLine(QStringLiteral("Statistics database reset completed"));
        } else {
            result.statisticsError = error;
            Console::printLine(QStringLiteral("Failed to reset statistics database: ") + error);
        }
        done(result);
    });

    // A song that goes on playing is recorded from here on in a session of its own, queued behind
    // the reset; a paused one starts its session when it resumes.
    if (hadSession && m_player.isPlaying() && m_player.currentSong())
        m_statistics.startPlayingSession(*m_player.currentSong());
}
