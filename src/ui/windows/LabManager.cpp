#include "LabManager.h"

#include "AppSettingsManager.h"
#include "Console.h"
#include "MusicPlayerManager.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "UserDefaults.h"

#include <QPointer>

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

    // The open session's row is about to go. Its seconds so far are flushed ahead of the reset,
    // and it waits for the outcome: a reset that could not empty the tables leaves it as it was.
    const std::optional<quint64> held = m_statistics.holdSessionForReset();

    // Settled on the statistics' side even when the screen has gone by then.
    QPointer<QObject> screen(context);
    StatisticsManager &statistics = m_statistics;
    QPointer<const MusicPlayerManager> player(&m_player);
    m_database.resetDatabaseLater(&m_statistics, [screen, done, held, &statistics, player](const QString &error) {
        Result result;
        if (error.isEmpty()) {
            result.statisticsReset = true;
            Console::printLine(QStringLiteral("Statistics database reset completed"));
        } else {
            result.statisticsError = error;
            Console::printLine(QStringLiteral("Failed to reset statistics database: ") + error);
        }
        // A song that goes on playing is recorded from here on in a session of its own; a paused
        // one starts its session when it resumes.
        if (held && statistics.releaseHeldSession(*held, result.statisticsReset) && player && player->isPlaying()
            && player->currentSong())
            statistics.startPlayingSession(*player->currentSong());
        if (screen)
            done(result);
    });
}
