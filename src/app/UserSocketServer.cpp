#include "UserSocketServer.h"

#include "UserSocket.h"

#include <QFile>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// How long a failed accept waits before the queue is looked at again.
constexpr int acceptRetryMilliseconds = 1000;
// How often the bind is tried: again only where what took the place went meanwhile.
constexpr int bindAttempts = 4;
// How many random names of its own a socket tries before it is bound beside its place.
constexpr int ownNameAttempts = 4;

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the file at path is still the one lstat() saw: the same inode, made at the same moment
// (a file made since may reuse the number of one removed).
bool stillNames(const char *path, const struct stat &seen)
{
    struct stat named {};
    return ::lstat(path, &named) == 0 && named.st_dev == seen.st_dev && named.st_ino == seen.st_ino
        && named.st_ctim.tv_sec == seen.st_ctim.tv_sec && named.st_ctim.tv_nsec == seen.st_ctim.tv_nsec;
}

// Binds the socket at a name of its own in the folder of the place (".quavermill-" and twelve hex
// digits, no longer than the place's own name), answered in *own; false with errno set.
bool bindBeside(int descriptor, const QString &place, sockaddr_un *own)
{
    const QString folder = place.left(place.lastIndexOf(QLatin1Char('/')) + 1);
    for (int attempt = 0; attempt < ownNameAttempts; ++attempt) {
        const QString digits = QString::number(QRandomGenerator::system()->generate64() >> 16, 16);
        QString problem;
        if (!UserSocket::addressOf(folder + QStringLiteral(".quavermill-") + digits.rightJustified(12, u'0'), own,
                                   &problem)) {
            errno = ENAMETOOLONG;
            return false;
        }
        if (::bind(descriptor, reinterpret_cast<const sockaddr *>(own), sizeof *own) == 0)
            return true;
        const int error = errno;
        *own = sockaddr_un{};
        errno = error;
        // Another user's, say, in a shared folder: a name of its own has to be new.
        if (error != EADDRINUSE)
            return false;
    }
    return false;
}

enum class Place {
    free,     // nothing there any more, or a socket left by an instance that is gone, now removed
    answered, // a socket of this user's that takes connections
    taken,    // anything else, which stays; the reason is in *problem
};

// What took the place where bind() found it taken. A socket of this user's that refuses connections
// is removed, but only while the path still names it: another launch may have removed it and bound
// its own in the meantime.
Place lookAtTakenPlace(const QString &path, const sockaddr_un &address, QString *problem)
{
    struct stat taken {};
    if (::lstat(address.sun_path, &taken) != 0)
        return Place::free;
    if (!S_ISSOCK(taken.st_mode)) {
        *problem = QStringLiteral("\"") + path + QStringLiteral("\" is not a socket, and is left as it is");
        return Place::taken;
    }
    if (taken.st_uid == ::geteuid()) {
        const UserSocket::Attempt attempt = UserSocket::connect(path);
        if (attempt.reach != UserSocket::Reach::nobody)
            return Place::answered;
        // Gone or replaced since: the bind decides again.
        if (!stillNames(address.sun_path, taken))
            return Place::free;
        if (attempt.refused) {
            ::unlink(address.sun_path);
            return Place::free;
        }
    }
    // Another user's socket, or one that root listens on.
    *problem = systemError(EADDRINUSE);
    return Place::taken;
}
} // namespace

UserSocketServer::UserSocketServer(QObject *parent) : QObject(parent) {}

UserSocketServer::~UserSocketServer()
{
    delete m_notifier;
    if (m_descriptor < 0)
        return;
    struct stat named {};
    const QByteArray path = QFile::encodeName(m_path);
    if (::lstat(path.constData(), &named) == 0 && named.st_dev == m_device && named.st_ino == m_inode)
        ::unlink(path.constData());
    ::close(m_descriptor);
}

UserSocketServer::Outcome UserSocketServer::listen(const QString &path, QString *problem)
{
    sockaddr_un address{};
    if (!UserSocket::addressOf(path, &address, problem))
        return Outcome::failed;
    for (int attempt = 0; attempt < bindAttempts; ++attempt) {
        if (bindAndListen(path, address)) {
            m_path = path;
            return Outcome::listening;
        }
        if (errno != EADDRINUSE) {
            *problem = systemError();
            return Outcome::failed;
        }
        switch (lookAtTakenPlace(path, address, problem)) {
        case Place::free:
            continue;
        case Place::answered:
            return Outcome::answered;
        case Place::taken:
            return Outcome::failed;
        }
    }
    *problem = systemError(EADDRINUSE);
    return Outcome::failed;
}

// Listens at a name of its own beside the place first, and only then links the socket there, which
// fails where the place is taken: the place never names a socket of this instance's that does not
// listen yet, which a launch at that moment would take for one left by an instance that is gone,
// and remove. False with errno set (EADDRINUSE where the place is taken), and nothing left, where
// the socket cannot be made, bound, listened on or linked.
bool UserSocketServer::bindAndListen(const QString &path, const sockaddr_un &address)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return false;
    sockaddr_un own{};
    struct stat made {};
    // The socket's mode before it has a name is the mode bind() gives its file: no moment when
    // another user could connect.
    const bool listening = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && bindBeside(descriptor, path, &own)
        && ::listen(descriptor, SOMAXCONN) == 0 && ::lstat(own.sun_path, &made) == 0;
    const bool linked = listening && ::link(own.sun_path, address.sun_path) == 0;
    const int error = errno == EEXIST ? EADDRINUSE : errno;
    if (own.sun_path[0] != '\0')
        ::unlink(own.sun_path);
    if (!linked) {
        ::close(descriptor);
        errno = error;
        return false;
    }
    m_descriptor = descriptor;
    m_device = made.st_dev;
    m_inode = made.st_ino;
    m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UserSocketServer::acceptConnections);
    return true;
}

void UserSocketServer::acceptConnections()
{
    for (;;) {
        const int accepted = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (accepted < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors, say: the connection waits in the queue, and would wake the
            // notifier again at once.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                pauseAccepting();
            return;
        }
        // Root may connect to the socket whatever its mode.
        if (!UserSocket::ofThisUser(accepted)) {
            ::close(accepted);
            continue;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(accepted)) {
            ::close(accepted);
            delete socket;
            continue;
        }
        emit newConnection(socket);
    }
}

void UserSocketServer::pauseAccepting()
{
    m_notifier->setEnabled(false);
    QTimer::singleShot(acceptRetryMilliseconds, m_notifier, [notifier = m_notifier] { notifier->setEnabled(true); });
}
