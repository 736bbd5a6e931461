#include "ProcessLockFile.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How often a lock taken on a file that the path no longer names is tried again on the one it names
// now, within one tryLock: the path changes only when something outside the app replaces or removes
// the file, and a path that keeps changing counts as held.
constexpr int attempts = 3;
} // namespace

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
    // Nothing but a regular file is opened: opening a FIFO or a device may do something of its own.
    struct stat named {};
    if (::lstat(path.constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return false;
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    m_descriptor = ::open(path.constData(), O_RDWR | O_CREAT | flags, S_IRUSR | S_IWUSR);
    // A file this user may only read (restored read-only, say) still takes the lock, which asks for
    // no write access; only the process id goes unwritten. One this user cannot open at all, such
    // as the 0600 file of root's that a run as root leaves, gives no lock.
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
    // One of this user's that others may open (earlier versions made it so) is closed to them; one
    // this user may only read stays so.
    constexpr mode_t others = S_IRWXG | S_IRWXO;
    if (file.st_uid == ::geteuid() && (file.st_mode & others) != 0)
        ::fchmod(m_descriptor, file.st_mode & 07777 & ~others);
    return true;
}

bool ProcessLockFile::pathNamesTheOpenFile() const
{
    struct stat named {};
    struct stat opened {};
    return ::lstat(QFile::encodeName(m_path).constData(), &named) == 0 && ::fstat(m_descriptor, &opened) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

ProcessLockFile::Status ProcessLockFile::tryLock()
{
    if (m_locked)
        return Status::locked;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (m_descriptor < 0 && !open())
            return Status::failed;
        if (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? Status::held : Status::failed;
        // A file replaced or removed since it was opened (by a sync tool, a restore, or the quit of
        // an earlier version, which removed it) is no longer the one the next process opens.
        if (pathNamesTheOpenFile()) {
            m_locked = true;
            writeProcessId();
            return Status::locked;
        }
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    return Status::held;
}

// For people who look at the file: the lock itself is the kernel's, whatever is written here. Not
// into a file with another name as well, whose contents are someone's.
void ProcessLockFile::writeProcessId()
{
    struct stat file {};
    if (::fstat(m_descriptor, &file) != 0 || file.st_nlink != 1)
        return;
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
