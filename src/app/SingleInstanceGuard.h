#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class ProcessLockFile;
class QLocalSocket;
class UserSocketServer;

// Keeps to one running instance per data folder ($XDG_DATA_HOME/Quavermill): two would each save
// their own copy of the same documents over the other's. The first launch locks a file in that
// folder, a lock the kernel lets go of when the process ends; a later launch finds it held, asks
// the running instance over a local socket to show its window, and ends. So does one that gets the
// lock, or can have none, while an instance still listens there: its lock file was replaced or
// removed under it, or is one that cannot be locked. Of two such launches at once, the socket
// decides: the one that binds it second ends. The lock needs no session bus; a launch on another
// data folder is another instance.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        first,     // this process holds the lock
        another,   // a running instance holds it, or listens (its lock file was replaced or removed,
                   // or cannot be locked)
        unguarded, // no lock could be made (printed), and no instance listens: the app runs without one
    };
    enum class Listening {
        reachable,   // later launches reach this instance
        another,     // an instance of this user's answers at the socket's place: it bound its socket
                     // first, and this launch is a second one
        unreachable, // no socket could be had (printed): the app runs, but later launches cannot reach it
    };
    enum class Answer {
        shown,     // the running instance showed its window
        lockTaken, // it ended meanwhile: this process now holds the lock, and none listens
        gone,      // it ended meanwhile, and no lock could be made (printed): the app runs without one
        none,      // neither, within the bound
    };

    // Longer than an instance's quit may take (its last statistics write waits up to 3 s), so a
    // launch made while the last one quits starts once it has gone.
    static constexpr std::chrono::milliseconds patience{10000};

    // The data folder is made here if it is missing.
    explicit SingleInstanceGuard(const QString &dataFolder, QObject *parent = nullptr);
    // Stops listening, and keeps the lock until the process ends: the next instance takes it
    // only then, and its socket is never removed by this one's.
    ~SingleInstanceGuard() override;

    Claim claim();
    // For the instance that runs, guarded or not: from now on each later launch's request emits
    // showRequested, and is answered once the slots have run. The socket decides too, since a launch
    // that claimed first may bind second: one whose lock file was replaced or removed meanwhile, or
    // that has none, may find another instance listening already.
    Listening listen();
    // For a later launch: asks the running instance to show its window over one connection, and
    // meanwhile tries the lock again: an instance that quits answers no more, but lets go of the
    // lock when it ends, and one that is starting does not listen yet.
    Answer askToShow(std::chrono::milliseconds bound = patience);

    // The socket the running instance listens on: in the user's runtime folder (the temporary
    // folder without one), named after the data folder, whose own path may be too long for a
    // socket's. Only a process of this user's at either end counts.
    static QString socketPath(const QString &dataFolder);
    // Its name in that folder.
    static QString socketName(const QString &dataFolder);

signals:
    void showRequested();

private:
    void answer(QLocalSocket *socket);
    // Whether this launch may run now that nobody listens: it holds the lock, or none can be had.
    bool mayRun();
    void printUnguarded() const;

    QString m_dataFolder;
    std::unique_ptr<ProcessLockFile> m_lock; // none where no lock can be had
    UserSocketServer *m_server = nullptr;
};
