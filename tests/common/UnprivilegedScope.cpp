/*
 * Gives tests run as root the permissions of "nobody". The scope object chowns a folder's tree to
 * nobody and switches the thread's file-system ids, and its destructor undoes both. The static
 * helpers either fork a child or prepare a QProcess, and in each case the new process drops to
 * nobody for good. Every entry point checks geteuid() first and does nothing special for other
 * users.
 */
#include "UnprivilegedScope.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct User
{
    uid_t uid;
    gid_t gid;
};

User nobodyUser()
{
    const passwd *nobody = ::getpwnam("nobody");
    // Falls back to uid and gid 65534 when the passwd database has no such entry.
    return nobody ? User{nobody->pw_uid, nobody->pw_gid} : User{65534, 65534};
}

// Makes the calling process the user for good, without the groups it had; false when it cannot.
bool become(User user)
{
    // Groups are dropped first and the uid last, because once the uid is no longer 0, setgroups
    // and setresgid are refused.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0
        && ::setresuid(user.uid, user.uid, user.uid) == 0;
}

uid_t chownUid = 0;
gid_t chownGid = 0;

// Errors from lchown are ignored and returning 0 keeps the walk going; lchown changes symlinks
// themselves, which matches FTW_PHYS.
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
    const auto [uid, gid] = nobodyUser();
    struct stat info {};
    if (::stat(QFile::encodeName(m_folder).constData(), &info) != 0) {
        m_problem = QStringLiteral("%1: %2").arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_ownerUid = info.st_uid;
    m_ownerGid = info.st_gid;
    // The tree is handed over before the ids switch, while root may still change ownership.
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
    // The file-system ids go back to root first, so the chown back to the saved owner is
    // permitted.
    chownTree(m_folder, m_ownerUid, m_ownerGid);
}

int UnprivilegedScope::runInChild(const QString &folder, const std::function<int()> &body)
{
    if (::geteuid() != 0)
        return body();
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    giveToAnotherUser(folder);
    const int result = runAsAnotherUser(body);
    chownTree(folder, info.st_uid, info.st_gid);
    return result;
}

bool UnprivilegedScope::giveToAnotherUser(const QString &path)
{
    if (::geteuid() != 0)
        return false;
    const auto [uid, gid] = nobodyUser();
    chownTree(path, uid, gid);
    return true;
}

int UnprivilegedScope::runAsAnotherUser(const std::function<int()> &body)
{
    if (::geteuid() != 0)
        return -1;
    const User nobody = nobodyUser();
    const pid_t child = ::fork();
    // The child exits with 255 when it cannot drop privileges; otherwise it exits with the body's
    // result cut to the eight bits an exit status carries.
    if (child == 0) {
        if (!become(nobody))
            ::_exit(255);
        ::_exit(body() & 0xff);
    }
    int status = 0;
    // The result is -1 when fork or waitpid failed, the child died by a signal, or it exited with
    // 255.
    const bool ran = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) != 255;
    return ran ? WEXITSTATUS(status) : -1;
}

bool UnprivilegedScope::startAsAnotherUser(QProcess &process)
{
    if (::geteuid() != 0)
        return false;
    // Between fork and exec: nothing but system calls, and no program that runs as root.
    process.setChildProcessModifier([nobody = nobodyUser()] {
        // Runs in the child after fork and before exec; a failed drop ends it with 255 before the
        // program starts.
        if (!become(nobody))
            ::_exit(255);
    });
    return true;
}
