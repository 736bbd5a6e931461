#include "UnprivilegedScope.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
uid_t chownUid = 0;
gid_t chownGid = 0;

int chownEntry(const char *path, const struct stat *, int, FTW *)
{
    ::lchown(path, chownUid, chownGid);
    return 0;
}

// Gives every entry of the tree to the user, folders that deny access to their owner included.
void chownTree(const QString &folder, uid_t uid, gid_t gid)
{
    chownUid = uid;
    chownGid = gid;
    ::nftw(QFile::encodeName(folder).constData(), chownEntry, 32, FTW_PHYS);
}
} // namespace

UnprivilegedScope::UnprivilegedScope(QString folder)
    : m_folder(std::move(folder))
{
    if (::geteuid() != 0)
        return;
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    struct stat info {};
    if (::stat(QFile::encodeName(m_folder).constData(), &info) != 0) {
        m_problem = QStringLiteral("%1: %2").arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_ownerUid = info.st_uid;
    m_ownerGid = info.st_gid;
    chownTree(m_folder, uid, gid);
    ::setfsgid(gid);
    ::setfsuid(uid);
    m_switched = true;
    // The folder's ancestors must let others through (a temporary folder under /tmp does).
    const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        m_problem = QStringLiteral("the user \"nobody\" cannot reach %1 (%2); point TMPDIR at a folder others "
                                   "may pass through")
                        .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    ::close(fd);
}

UnprivilegedScope::~UnprivilegedScope()
{
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
    chownTree(m_folder, m_ownerUid, m_ownerGid);
}
