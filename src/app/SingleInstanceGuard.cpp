#include "SingleInstanceGuard.h"

#include "Console.h"
#include "ProcessLockFile.h"
#include "UserSocket.h"
#include "UserSocketServer.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {
const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray shownAnswer = QByteArrayLiteral("shown\n");
// How often a later launch looks again while it waits.
constexpr int pollMilliseconds = 50;

enum class Reading {
    waiting, // nothing more yet
    shown,   // the whole answer came
    ended,   // the connection ended, or brought something else
};

// Reads what the instance has answered so far on the connection, waiting up to the given time for it.
Reading readAnswer(int descriptor, QByteArray *answered, int waitMilliseconds)
{
    pollfd ready{descriptor, POLLIN, 0};
    if (::poll(&ready, 1, waitMilliseconds) <= 0)
        return Reading::waiting;
    char bytes[16];
    const ssize_t count = ::recv(descriptor, bytes, size_t(shownAnswer.size() - answered->size()), 0);
    if (count < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Reading::waiting : Reading::ended;
    if (count == 0)
        return Reading::ended;
    answered->append(bytes, count);
    if (*answered == shownAnswer)
        return Reading::shown;
    return shownAnswer.startsWith(*answered) ? Reading::waiting : Reading::ended;
}

// Sends the request on a new connection; false when it could not be sent whole.
bool sendRequest(int descriptor)
{
    return ::send(descriptor, showRequest.constData(), size_t(showRequest.size()), MSG_NOSIGNAL)
        == ssize_t(showRequest.size());
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder)
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    delete m_server;
    // What runs after main, such as the playback log's last write, is still this instance's.
    if (m_lock)
        m_lock->holdUntilExit();
}

QString SingleInstanceGuard::socketPath(const QString &dataFolder)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + socketName(dataFolder);
}

QString SingleInstanceGuard::socketName(const QString &dataFolder)
{
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray key = QFile::encodeName(canonical.isEmpty() ? dataFolder : canonical);
    return QStringLiteral("quavermill-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

SingleInstanceGuard::Claim SingleInstanceGuard::claim()
{
    if (!m_dataFolder.isEmpty() && QDir().mkpath(m_dataFolder)) {
        m_lock = std::make_unique<ProcessLockFile>(m_dataFolder + QStringLiteral("/quavermill.lock"));
        switch (m_lock->tryLock()) {
        case ProcessLockFile::Status::locked:
            break;
        case ProcessLockFile::Status::held:
            return Claim::another;
        case ProcessLockFile::Status::failed:
            m_lock.reset();
            break;
        }
    }
    // The lock alone is no proof that no instance runs: one whose lock file was replaced or removed
    // still listens, and so does one that could not lock the file either.
    if (UserSocket::connect(socketPath(m_dataFolder)).reach != UserSocket::Reach::nobody)
        return Claim::another;
    if (m_lock)
        return Claim::first;
    printUnguarded();
    return Claim::unguarded;
}

bool SingleInstanceGuard::mayRun()
{
    return !m_lock || m_lock->tryLock() == ProcessLockFile::Status::locked;
}

void SingleInstanceGuard::printUnguarded() const
{
    Console::printLine(QStringLiteral("[Instance] No lock could be made in \"") + m_dataFolder
                       + QStringLiteral("\": a second launch would not be kept from running beside this one"));
}

SingleInstanceGuard::Listening SingleInstanceGuard::listen()
{
    QString problem;
    auto server = std::make_unique<UserSocketServer>(this);
    switch (server->listen(socketPath(m_dataFolder), &problem)) {
    case UserSocketServer::Outcome::listening:
        m_server = server.release();
        connect(m_server, &UserSocketServer::newConnection, this, &SingleInstanceGuard::answer);
        return Listening::reachable;
    case UserSocketServer::Outcome::answered:
        return Listening::another;
    case UserSocketServer::Outcome::failed:
        break;
    }
    Console::printLine(QStringLiteral("[Instance] Later launches cannot reach this one: ") + problem);
    return Listening::unreachable;
}

void SingleInstanceGuard::answer(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        // The request and nothing more; anything else ends the connection.
        if (socket->bytesAvailable() < showRequest.size())
            return;
        if (socket->read(showRequest.size()) == showRequest) {
            emit showRequested();
            socket->write(shownAnswer);
        }
        socket->disconnectFromServer();
    });
}

SingleInstanceGuard::Answer SingleInstanceGuard::askToShow(std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    const QString path = socketPath(m_dataFolder);
    // One connection at a time, kept until it ends: an instance that has stopped taking them would
    // otherwise fill its queue with this launch's, until a later launch found no room and started.
    UserSocket::Connection connection;
    QByteArray answered;
    for (;;) {
        const int wait = int(std::clamp<qint64>(deadline.remainingTime(), 0, pollMilliseconds));
        if (connection.isOpen()) {
            const Reading reading = readAnswer(connection.descriptor(), &answered, wait);
            if (reading == Reading::shown)
                return Answer::shown;
            if (reading == Reading::ended) {
                connection.reset();
                QThread::msleep(ulong(wait));
            }
        } else {
            // Not listening yet, or no more: an instance that starts listens soon, and one that
            // quits lets go of the lock when it ends.
            const bool free = mayRun();
            UserSocket::Attempt attempt = UserSocket::connect(path);
            if (attempt.reach == UserSocket::Reach::nobody && free) {
                if (m_lock)
                    return Answer::lockTaken;
                printUnguarded();
                return Answer::gone;
            }
            answered.clear();
            if (attempt.reach == UserSocket::Reach::connected && sendRequest(attempt.connection.descriptor()))
                connection = std::move(attempt.connection);
            else
                QThread::msleep(ulong(wait));
        }
        if (deadline.hasExpired())
            return Answer::none;
    }
}
