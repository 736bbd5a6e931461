#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

// A dbus-daemon of the test's own, so that bus tests neither need nor touch the user's session.
class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool start(QString *error);

    // A method call from a client connection of this process, answered by a service of this
    // process: the event loop runs while the reply is awaited, so the service can answer.
    static QDBusMessage call(const QDBusConnection &client, const QDBusMessage &message);
    QString address() const { return m_address; }

private:
    QString m_address;
    qint64 m_pid = 0;
};
