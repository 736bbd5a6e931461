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

// A listening socket at path that only this user can reach, or -1 with the reason in *problem.
// bind() never replaces what is at the path, so nothing but a socket left by an earlier holder of
// the lock is removed there, and a link is not followed.
int listenPrivately(const QString &path, QString *problem)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path) {
        *problem = QStringLiteral("the path \"") + path + QStringLiteral("\" is too long for a socket");
        return -1;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    struct stat left {};
    if (::lstat(name.constData(), &left) == 0) {
        if (!S_ISSOCK(left.st_mode)) {
            *problem = QStringLiteral("\"") + path + QStringLiteral("\" is not a socket, and is left as it is");
            return -1;
        }
        // Whoever left it held the lock before and is gone.
        ::unlink(name.constData());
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
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray key = QFile::encodeName(canonical.isEmpty() ? dataFolder : canonical);
    const QString name = QStringLiteral("quavermill-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + name;
}

SingleInstanceGuard::Claim SingleInstanceGuard::claim()
{
    if (!m_dataFolder.isEmpty()) {
        m_lock = std::make_unique<ProcessLockFile>(m_dataFolder + QStringLiteral("/quavermill.lock"));
        switch (m_lock->tryLock()) {
        case ProcessLockFile::Status::locked:
            return Claim::first;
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
        if (m_lock && m_lock->tryLock() == ProcessLockFile::Status::locked)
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
        if (socket.waitForConnected(pollMilliseconds)) {
            socket.write(showRequest);
            socket.flush();
        } else {
            QThread::msleep(pollMilliseconds);
        }
    }
}
