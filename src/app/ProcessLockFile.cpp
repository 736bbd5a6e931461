#include "ProcessLockFile.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

ProcessLockFile::ProcessLockFile(QString path) : m_path(std::move(path)) {}

ProcessLockFile::~ProcessLockFile()
{
    // Closing the last descriptor of the file lets go of the lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool ProcessLockFile::open()
{
    // Not inherited by the programs the app starts, which would hold the lock past its end; a link
    // is not followed, as writing the process id would truncate what it leads to.
    const QByteArray path = QFile::encodeName(m_path);
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    m_descriptor = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0644);
    // A file this user may only read (left by a run under sudo, or restored read-only) still
    // takes the lock, which asks for no write access; only the process id goes unwritten.
    if (m_descriptor < 0 && errno == EACCES)
        m_descriptor = ::open(path.constData(), O_RDONLY | flags);
    if (m_descriptor < 0)
        return false;
    struct stat file {};
    if (::fstat(m_descriptor, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(m_descriptor);
        m_descriptor = -1;
        return false;
    }
    return true;
}

ProcessLockFile::Status ProcessLockFile::tryLock()
{
    if (m_locked)
        return Status::locked;
    if (m_descriptor < 0 && !open())
        return Status::failed;
    if (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Status::held : Status::failed;
    m_locked = true;
    writeProcessId();
    return Status::locked;
}

// For people who look at the file: the lock itself is the kernel's, whatever is written here.
void ProcessLockFile::writeProcessId()
{
    const QByteArray id = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_descriptor, 0) == 0) {
        [[maybe_unused]] const auto written = ::pwrite(m_descriptor, id.constData(), size_t(id.size()), 0);
    }
}

void ProcessLockFile::holdUntilExit()
{
    if (m_locked)
        m_descriptor = -1;
}
