#include "SingleInstanceGuard.h"

#include "Console.h"
#include "ProcessLockFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray shownAnswer = QByteArrayLiteral("shown\n");
// How often a later launch looks again while it waits.
constexpr int pollMilliseconds = 50;

// The address of the socket at path, or false with the reason in *problem.
bool addressOf(const QString &path, sockaddr_un *address, QString *problem)
{
    const QByteArray name = QFile::encodeName(path);
    address->sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address->sun_path) {
        *problem = QStringLiteral("the path \"") + path + QStringLiteral("\" is too long for a socket");
        return false;
    }
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

// Connects to the socket at the address without waiting: the connected descriptor, or -1 with errno
// set (ECONNREFUSED: a socket that no process listens on).
int connectTo(const sockaddr_un &address)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor >= 0 && ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

// Whether the process at the other end of a connected local socket is this user's. Where the place
// is shared (the temporary folder, without a runtime folder) another user may listen there, and
// root may connect to any socket.
bool ofThisUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

// Whether a running instance of this user's listens at path: one whose lock file was replaced or
// removed holds a lock on a file that no longer has the lock's name, and still listens.
bool anInstanceListensAt(const QString &path)
{
    sockaddr_un address{};
    QString problem;
    if (!addressOf(path, &address, &problem))
        return false;
    const int descriptor = connectTo(address);
    if (descriptor < 0)
        return false;
    const bool mine = ofThisUser(descriptor);
    ::close(descriptor);
    return mine;
}

// A listening socket at path that only this user can reach, or -1 with the reason in *problem.
// bind() never replaces what is at the path, so nothing but a socket of this user's that no process
// listens on (left by an instance that is gone) is removed there, and a link is not followed.
int listenPrivately(const QString &path, QString *problem)
{
    sockaddr_un address{};
    if (!addressOf(path, &address, problem))
        return -1;
    const QByteArray name = QFile::encodeName(path);
    struct stat left {};
    if (::lstat(name.constData(), &left) == 0) {
        if (!S_ISSOCK(left.st_mode)) {
            *problem = QStringLiteral("\"") + path + QStringLiteral("\" is not a socket, and is left as it is");
            return -1;
        }
        // One that answers, or another user's, stays: bind() then finds the place taken.
        if (left.st_uid == ::geteuid()) {
            const int live = connectTo(address);
            if (live >= 0)
                ::close(live);
            else if (errno == ECONNREFUSED)
                ::unlink(name.constData());
        }
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The socket's mode before it has a name is the mode bind() gives its file: no moment when
    // another user could connect.
    bool bound = false;
    if (descriptor >= 0 && ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0
        && (bound = ::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        && ::listen(descriptor, SOMAXCONN) == 0)
        return descriptor;
    *problem = QString::fromLocal8Bit(std::strerror(errno));
    if (bound)
        ::unlink(name.constData());
    if (descriptor >= 0)
        ::close(descriptor);
    return -1;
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
    if (!m_dataFolder.isEmpty()) {
        m_lock = std::make_unique<ProcessLockFile>(m_dataFolder + QStringLiteral("/quavermill.lock"));
        switch (m_lock->tryLock()) {
        case ProcessLockFile::Status::locked:
            return anInstanceListensAt(socketPath(m_dataFolder)) ? Claim::another : Claim::first;
        case ProcessLockFile::Status::held:
            return Claim::another;
        case ProcessLockFile::Status::failed:
            m_lock.reset();
            break;
        }
    }
    Console::printLine(QStringLiteral("[Instance] No lock could be made in \"") + m_dataFolder
                       + QStringLiteral("\": a second launch would not be kept from running beside this one"));
    return Claim::unguarded;
}

void SingleInstanceGuard::listen()
{
    QString problem;
    const int descriptor = listenPrivately(socketPath(m_dataFolder), &problem);
    if (descriptor >= 0) {
        m_server = new QLocalServer(this);
        if (m_server->listen(descriptor)) {
            connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::answer);
            return;
        }
        problem = m_server->errorString();
        delete m_server;
        m_server = nullptr;
    }
    Console::printLine(QStringLiteral("[Instance] Later launches cannot reach this one: ") + problem);
}

void SingleInstanceGuard::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only this user's launches: root may connect to the socket whatever its mode.
        if (!ofThisUser(socket->socketDescriptor())) {
            socket->disconnectFromServer();
            continue;
        }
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
}

SingleInstanceGuard::Answer SingleInstanceGuard::askToShow(std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    const QString path = socketPath(m_dataFolder);
    QLocalSocket socket;
    QByteArray answered;
    for (;;) {
        // What came is read before the state counts: the answer and the end of the connection
        // arrive together.
        if (socket.bytesAvailable() > 0)
            answered += socket.read(shownAnswer.size() - answered.size());
        if (answered == shownAnswer)
            return Answer::shown;
        // The lock alone is no proof that the last instance has gone: one whose lock file was
        // replaced or removed still runs, and answers.
        if (m_lock && m_lock->tryLock() == ProcessLockFile::Status::locked && !anInstanceListensAt(path))
            return Answer::lockTaken;
        if (deadline.hasExpired())
            return Answer::none;
        if (socket.state() == QLocalSocket::ConnectedState) {
            socket.waitForReadyRead(pollMilliseconds);
            continue;
        }
        // Not listening yet, or no more: an instance that starts listens soon, and one that
        // quits lets go of the lock when it ends.
        socket.abort();
        answered.clear();
        socket.connectToServer(path);
        // Another user's socket at the place answers nothing of this user's instance.
        if (socket.waitForConnected(pollMilliseconds) && ofThisUser(socket.socketDescriptor())) {
            socket.write(showRequest);
            socket.flush();
        } else {
            socket.abort();
            QThread::msleep(pollMilliseconds);
        }
    }
}
