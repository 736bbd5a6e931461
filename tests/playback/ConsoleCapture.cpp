/*
 * Redirects the process's standard-output descriptor into a temporary file for the object's
 * lifetime and reads that file back as lines. The descriptor saved in the constructor is restored
 * by the destructor.
 */
#include "ConsoleCapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

ConsoleCapture::ConsoleCapture()
{
    m_file.open();
    // Flushing first sends text printed before the capture to the real console.
    std::fflush(stdout);
    m_savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

ConsoleCapture::~ConsoleCapture()
{
    std::fflush(stdout);
    ::dup2(m_savedStdout, STDOUT_FILENO);
    ::close(m_savedStdout);
}

QStringList ConsoleCapture::lines() const
{
    std::fflush(stdout);
    QFile reader(m_file.fileName());
    reader.open(QIODevice::ReadOnly);
    QString text = QString::fromUtf8(reader.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Dropping the final newline makes "a\nb\n" give two lines, and no output give an empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
