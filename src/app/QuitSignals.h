#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into QCoreApplication::quit(), so that the event loop ends
// and aboutToQuit runs as it does when the user quits. The handler only writes a byte to a
// socket pair; the event loop reads it.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

private:
    static void handleSignal(int signal);
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
