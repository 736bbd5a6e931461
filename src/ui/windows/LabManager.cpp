/*
 * Runs the reset in a fixed order: the user defaults are cleared and synced, the settings are
 * reset, and then the statistics reset goes to StatisticsManager. Its callback builds a Result,
 * prints it and passes it to done.
 */
#include "LabManager.h"

#include "AppSettingsManager.h"
#include "Console.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "UserDefaults.h"

#include <QPointer>

LabManager::LabManager(AppSettingsManager &settings, StatisticsDatabase &database, StatisticsManager &statistics)
    : m_settings(settings), m_database(database), m_statistics(statistics)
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
        // This call is queued as well, so done always runs after resetAllData has returned, just
        // as on the database path.
        QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
        return;
    }

    // Printed even when the screen has gone by then.
    QPointer<QObject> screen(context);
    m_statistics.resetStatisticsLater(&m_statistics, [screen, done](const QString &error) {
        Result result;
        if (error.isEmpty()) {
            result.statisticsReset = true;
            Console::printLine(QStringLiteral("Statistics database reset completed"));
        } else {
            result.statisticsError = error;
            Console::printLine(QStringLiteral("Failed to reset statistics database: ") + error);
        }
        // done is skipped once the context object is destroyed, because it would call into a
        // deleted screen.
        if (screen)
            done(result);
    });
}
