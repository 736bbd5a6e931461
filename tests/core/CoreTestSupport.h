#pragma once

#include "ConsoleCapture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <memory>
#include <sys/resource.h>

// Makes a store (which loads its document at once) and answers the lines the load printed.
template <typename Store, typename... Args>
std::unique_ptr<Store> makeStore(QStringList *lines, Args &&...args)
{
    std::unique_ptr<Store> store;
    const QStringList printed = ConsoleCapture::linesOf([&] { store = std::make_unique<Store>(std::forward<Args>(args)...); });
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
