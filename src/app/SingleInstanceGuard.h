#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

// Keeps to one running instance per data folder ($XDG_DATA_HOME/Quavermill): two would each save
// their own copy of the same documents over the other's. The first launch takes a lock file in
// that folder, which a process that was killed leaves to the next; a later launch finds it held,
// asks the running instance over a local socket to show its window, and ends. The lock needs no
// session bus; a launch on another data folder is another instance.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        first,     // this process holds the lock
        another,   // a running instance holds it
        unguarded, // no lock could be made (printed): the app runs without one
    };

    explicit SingleInstanceGuard(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    Claim claim();
    // For the instance that holds the lock: from now on each later launch's request emits
    // showRequested, and is answered once the slots have run.
    void listen();
    // For a later launch: asks the running instance to show its window, waiting at most the
    // bound in all; true when it answered.
    bool askToShow(std::chrono::milliseconds bound);

    // The socket the running instance listens on: in the user's runtime folder, named after the
    // data folder, whose own path may be too long for a socket's.
    static QString socketPath(const QString &dataFolder);

signals:
    void showRequested();

private:
    void answer();

    QString m_dataFolder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
