#pragma once

#include <QString>

#include <functional>

#include <sys/types.h>

class QProcess;

// Lets a test check what happens when access rights are missing, even when the tests run as root
// (as CI does), for whom permissions do not bind. As root it hands the folder to the unprivileged
// user "nobody" and switches the calling thread's file-system ids to that user for as long as it
// lives; file operations made on this thread then meet the permission checks an ordinary user
// would. As any other user it changes nothing. Keep the work inside it on the calling thread.
class UnprivilegedScope
{
public:
    explicit UnprivilegedScope(QString folder);
    ~UnprivilegedScope();
    UnprivilegedScope(const UnprivilegedScope &) = delete;
    UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

    // Empty when the folder can be worked in; otherwise why not (for a failed test's message).
    QString problem() const { return m_problem; }

    // For code that asks about access with the real user id (access(2)), which the scope does not
    // change: as root, runs the body in a forked child that has become "nobody" for good, the
    // folder handed to it, and answers the body's result (-1 when the child could not run it). As
    // any other user it runs the body here.
    static int runInChild(const QString &folder, const std::function<int()> &body);

    // For tests of what another user can do beside this one. As root: gives the file or the
    // folder's tree to "nobody" for good; runs the body in a forked child that has become "nobody",
    // handing it nothing, and answers the body's result (-1 when the child could not run it); has
    // the process start as "nobody", without root's groups. As any other user, who cannot act as
    // another, each does nothing and answers false (-1).
    static bool giveToAnotherUser(const QString &path);
    static int runAsAnotherUser(const std::function<int()> &body);
    static bool startAsAnotherUser(QProcess &process);

private:
    QString m_folder;
    QString m_problem;
    bool m_switched = false;
    uid_t m_ownerUid = 0;
    gid_t m_ownerGid = 0;
};
