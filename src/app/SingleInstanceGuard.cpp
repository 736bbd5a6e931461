#include "SingleInstanceGuard.h"

#include "Console.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>

namespace {
const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray shownAnswer = QByteArrayLiteral("shown\n");
} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder)
{
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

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
        m_lock = std::make_unique<QLockFile>(m_dataFolder + QStringLiteral("/quavermill.lock"));
        // Stale only when its process is gone: by default a lock older than 30 s is taken over
        // too, which would let a second launch in beside an instance that has run for a minute.
        m_lock->setStaleLockTime(0);
        if (m_lock->tryLock(0))
            return Claim::first;
        if (m_lock->error() == QLockFile::LockFailedError)
            return Claim::another;
        m_lock.reset();
    }
    Console::printLine(QStringLiteral("[Instance] No lock could be made in \"") + m_dataFolder
                       + QStringLiteral("\": a second launch would not be kept from running beside this one"));
    return Claim::unguarded;
}

void SingleInstanceGuard::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(m_dataFolder);
    // Whoever left a socket there held the lock before and is gone. Nothing but a socket goes.
    struct stat left {};
    if (::lstat(QFile::encodeName(path).constData(), &left) == 0 && S_ISSOCK(left.st_mode))
        QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        Console::printLine(QStringLiteral("[Instance] Later launches cannot reach this one: ") + m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::answer);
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

bool SingleInstanceGuard::askToShow(std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    const QString path = socketPath(m_dataFolder);
    QLocalSocket socket;
    // The running instance may be starting and not listen yet.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(showRequest);
    QByteArray answered;
    while (answered.size() < shownAnswer.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
        answered += socket.read(shownAnswer.size() - answered.size());
    return answered == shownAnswer;
}
