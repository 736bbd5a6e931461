#include "UserSocket.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace UserSocket {

namespace {
// A non-blocking connection to the address, whatever is there; a closed one on failure, with errno set.
Connection connectTo(const sockaddr_un &address)
{
    Connection connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (connection.isOpen()
        && ::connect(connection.descriptor(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        connection.reset();
        errno = error;
    }
    return connection;
}
} // namespace

void Connection::reset()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

bool addressOf(const QString &path, sockaddr_un *address, QString *problem)
{
    const QByteArray name = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address->sun_path) {
        *problem = QStringLiteral("the path \"") + path + QStringLiteral("\" is too long for a socket");
        return false;
    }
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

bool ofThisUser(int descriptor)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

Attempt connect(const QString &path)
{
    sockaddr_un address{};
    QString problem;
    if (!addressOf(path, &address, &problem))
        return {};
    // connect() would follow a link, to a socket that another instance listens on (one of another data
    // folder's) or anyone's; the peer's user alone does not tell those apart.
    struct stat named {};
    if (::lstat(address.sun_path, &named) != 0 || !S_ISSOCK(named.st_mode) || named.st_uid != ::geteuid())
        return {};
    Connection connection = connectTo(address);
    if (!connection.isOpen()) {
        // A full queue (EAGAIN) is an instance that has not taken its connections yet, not its absence.
        const bool nobody = errno == ECONNREFUSED || errno == ENOENT;
        return {nobody ? Reach::nobody : Reach::busy, {}, errno == ECONNREFUSED};
    }
    // The file is this user's, but root may listen on a socket it has given to this user.
    if (!ofThisUser(connection.descriptor()))
        return {};
    return {Reach::connected, std::move(connection)};
}

} // namespace UserSocket
