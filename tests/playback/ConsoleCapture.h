#pragma once

#include <QStringList>
#include <QTemporaryFile>

// Collects what the code under test prints on standard output while it lives: the console
// lines are part of the behaviour. Restores standard output when destroyed.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // The lines printed so far.
    QStringList lines() const;

private:
    QTemporaryFile m_file;
    int m_savedStdout = -1;
};
