#pragma once

#include <QStringList>
#include <QTemporaryFile>

#include <functional>

// Collects what the code under test prints on standard output while it lives: the console
// lines are part of the behaviour. Standard output goes back to the console at stop() or when
// the capture is destroyed, whichever comes first.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // The lines printed so far; the capture goes on.
    QStringList lines() const;

    // Sends standard output back to the console; lines() still answers what was captured.
    void stop();

    // Stops the capture and answers the lines printed, so that what the test prints next (a
    // failed comparison included) shows on the console.
    QStringList finish();

    // Runs the action under a capture and answers the lines it printed. Keep the action small:
    // anything the test harness prints meanwhile is captured too.
    static QStringList linesOf(const std::function<void()> &action);

private:
    QTemporaryFile m_file;
    int m_savedStdout = -1;
    bool m_opened = false;
};
