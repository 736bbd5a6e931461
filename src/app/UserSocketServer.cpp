#include "UserSocketServer.h"

#include "UserSocket.h"

#include <QFile>
#include <QLocalSocket>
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

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Removes a socket of this user's at the path that refuses connections: its instance has gone. One
// that answers, or another user's, stays, and bind() then finds the place taken. False, with the
// reason, when anything but a socket is there.
bool clearLeftSocket(const QString &path, const sockaddr_un &address, QString *problem)
{
    struct stat left {};
    if (::lstat(address.sun_path, &left) != 0)
        return true;
    if (!S_ISSOCK(left.st_mode)) {
        *problem = QStringLiteral("\"") + path + QStringLiteral("\" is not a socket, and is left as it is");
        return false;
    }
    if (left.st_uid == ::geteuid() && !UserSocket::connectTo(address).isOpen() && errno == ECONNREFUSED)
        ::unlink(address.sun_path);
    return true;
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

bool UserSocketServer::listen(const QString &path, QString *problem)
{
    sockaddr_un address{};
    if (!UserSocket::addressOf(path, &address, problem) || !clearLeftSocket(path, address, problem))
        return false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The socket's mode before it has a name is the mode bind() gives its file: no moment when
    // another user could connect.
    bool bound = false;
    struct stat made {};
    if (descriptor >= 0 && ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0
        && (bound = ::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        && ::listen(descriptor, SOMAXCONN) == 0 && ::lstat(address.sun_path, &made) == 0) {
        m_path = path;
        m_descriptor = descriptor;
        m_device = made.st_dev;
        m_inode = made.st_ino;
        m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &UserSocketServer::acceptConnections);
        return true;
    }
    *problem = systemError();
    if (bound)
        ::unlink(address.sun_path);
    if (descriptor >= 0)
        ::close(descriptor);
    return false;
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
