/*
 * Starts a separate dbus-daemon that forks into the background and prints its address and pid.
 * start keeps both, and the destructor sends SIGTERM to that pid. call sends an asynchronous
 * method call and waits for the reply inside an event loop.
 */
#include "PrivateSessionBus.h"

#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QSignalSpy>

#include <csignal>
#include <sys/types.h>

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

bool PrivateSessionBus::start(QString *error)
{
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                                 QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                                                 QStringLiteral("--print-pid=1")});
    // With --fork the started process exits while the daemon keeps running, so finishing here is
    // the normal outcome.
    if (!daemon.waitForFinished(30000) || daemon.exitCode() != 0) {
        *error = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(daemon.readAllStandardError());
        return false;
    }
    // The address line comes first and the pid second. Blank lines are skipped.
    const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2) {
        *error = QStringLiteral("dbus-daemon printed no address and pid");
        return false;
    }
    m_address = lines.at(0).trimmed();
    m_pid = lines.at(1).trimmed().toLongLong();
    // A pid that does not parse becomes 0, so start reports failure.
    return !m_address.isEmpty() && m_pid > 0;
}

QDBusMessage PrivateSessionBus::call(const QDBusConnection &client, const QDBusMessage &message)
{
    QDBusPendingCallWatcher watcher(client.asyncCall(message));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    // The reply may already have arrived, in which case there is no need to wait.
    if (!watcher.isFinished())
        finished.wait(10000);
    return watcher.reply();
}
