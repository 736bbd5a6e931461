#include "FifoFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoFixture::FifoFixture(QString path, std::chrono::milliseconds grace)
    : m_path(std::move(path))
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile::remove(m_path);
    m_valid = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    if (m_valid)
        m_watcher = std::thread([this, grace] { watch(grace); });
}

FifoFixture::~FifoFixture()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
    QFile::remove(m_path);
}

void FifoFixture::watch(std::chrono::milliseconds grace)
{
    const QByteArray name = QFile::encodeName(m_path);
    std::unique_lock lock(m_mutex);
    if (m_stop.wait_for(lock, grace, [this] { return m_stopping; }))
        return;
    // Non-blocking, opening a FIFO for writing succeeds only while a reader has it open. Once the
    // app has put a file of its own at the path (a rewritten document), that open succeeds too and
    // says nothing about readers.
    do {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            struct stat opened {};
            if (::fstat(fd, &opened) == 0 && S_ISFIFO(opened.st_mode))
                m_released = true;
            ::close(fd);
        }
    } while (!m_stop.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopping; }));
}
