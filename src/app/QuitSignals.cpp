/*
 * Hands the termination signals to the event loop through a socket pair. The handler writes one
 * byte into one end. A notifier on the other end wakes the event loop, which reads the byte and
 * quits.
 */
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A global, because the handler is a plain function with no object: the handler writes to [0] and
// the notifier reads [1].
int signalSockets[2] = {-1, -1};
}

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = &QuitSignals::handleSignal;
    sigemptyset(&action.sa_mask);
    // Slow system calls that a signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
}

void QuitSignals::handleSignal(int)
{
    const char byte = 1;
    // write is one of the few calls a signal handler may make; everything else waits for the event
    // loop.
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

void QuitSignals::readSignal()
{
    char byte;
    [[maybe_unused]] const auto read = ::read(signalSockets[1], &byte, 1);
    QCoreApplication::quit();
}
