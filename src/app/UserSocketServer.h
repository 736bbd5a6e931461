#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;
struct sockaddr_un;

// Listens on a socket at a path that only this user can reach, and takes only this user's
// connections. Unlike QLocalServer, whose close removes whatever the path names by then, it removes
// the path at its end only while that still names its own socket: one put there since by another
// instance (its own was removed under it) stays that instance's.
class UserSocketServer : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        listening, // at the path
        answered,  // a socket of this user's there takes connections: someone of this user's listens
        failed,    // the reason is in *problem
    };

    explicit UserSocketServer(QObject *parent = nullptr);
    ~UserSocketServer() override;

    // Binding the socket decides who listens, since whoever looked at the place first may bind
    // second. The socket listens before the path names it. Where the place is taken, a socket of
    // this user's that no process listens on (left by an instance that is gone) is removed and the
    // bind tried again; one that takes connections is answered; anything else stays, and the
    // listen fails.
    Outcome listen(const QString &path, QString *problem);

signals:
    // A connection of this user's, owned by this server; it ends with the server at the latest.
    void newConnection(QLocalSocket *socket);

private:
    bool bindAndListen(const QString &path, const sockaddr_un &address);
    void acceptConnections();
    void pauseAccepting();

    QString m_path;
    int m_descriptor = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QSocketNotifier *m_notifier = nullptr;
};
