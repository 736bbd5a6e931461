/*
 * Redirects standard output into a temporary file. The constructor flushes stdio, keeps a
 * duplicate of the old descriptor 1 and dup2s the file over it; stop() restores that descriptor
 * once. lines() flushes, then rereads the whole file by name. linesOf() wraps one action in this.
 */
#include "ConsoleCapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

ConsoleCapture::ConsoleCapture()
{
    m_opened = m_file.open();
    if (!m_opened)
        return;
    std::fflush(stdout);
    m_savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

ConsoleCapture::~ConsoleCapture()
{
    stop();
}

void ConsoleCapture::stop()
{
    if (m_savedStdout < 0)
        return;
    std::fflush(stdout);
    ::dup2(m_savedStdout, STDOUT_FILENO);
    ::close(m_savedStdout);
    m_savedStdout = -1;
}

QStringList ConsoleCapture::lines() const
{
    if (!m_opened)
        return {QStringLiteral("<capture failed>")};
    std::fflush(stdout);
    QFile reader(m_file.fileName());
    reader.open(QIODevice::ReadOnly);
    QStringList result = QString::fromUtf8(reader.readAll()).split(QLatin1Char('\n'));
    // Output that ends in a newline splits into a trailing empty string, which is dropped here; an
    // empty file gives an empty list.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

QStringList ConsoleCapture::finish()
{
    stop();
    return lines();
}

QStringList ConsoleCapture::linesOf(const std::function<void()> &action)
{
    ConsoleCapture capture;
    if (!capture.m_opened)
        return capture.lines();
    action();
    return capture.finish();
}
