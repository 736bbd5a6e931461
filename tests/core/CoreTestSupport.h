#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

// Runs the action with standard output sent to a temporary file and answers the lines printed.
// Keep the action small: anything the test harness prints meanwhile is captured too.
inline QStringList consoleLinesOf(const std::function<void()> &action)
{
    QTemporaryFile capture;
    if (!capture.open())
        return {QStringLiteral("<capture failed>")};
    std::fflush(stdout);
    const int savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(capture.handle(), STDOUT_FILENO);
    action();
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);

    QFile file(capture.fileName());
    file.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Makes a store (which loads its document at once) and answers the lines the load printed.
template <typename Store, typename... Args>
std::unique_ptr<Store> makeStore(QStringList *lines, Args &&...args)
{
    std::unique_ptr<Store> store;
    const QStringList printed = consoleLinesOf([&] { store = std::make_unique<Store>(std::forward<Args>(args)...); });
    if (lines)
        *lines = printed;
    return store;
}

// Starts a test from an empty folder.
inline void recreateFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

// Makes every write beyond maxBytes fail for as long as it lives (root included), the way a full
// disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t maxBytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = maxBytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved {};
};

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
