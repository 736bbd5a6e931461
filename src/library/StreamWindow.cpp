#include "StreamWindow.h"

#include <QFileDevice>
#include <QIODevice>

#include <cerrno>
#include <unistd.h>

namespace {

int descriptorOf(QIODevice &device)
{
    const auto *file = qobject_cast<QFileDevice *>(&device);
    return file ? file->handle() : -1;
}

} // namespace

StreamWindow::StreamWindow(QIODevice &device, qint64 chunkSize)
    : StreamWindow(device, device.pos(), chunkSize)
{
}

StreamWindow::StreamWindow(QIODevice &device, qint64 start, qint64 chunkSize)
    : m_device(device)
    , m_descriptor(descriptorOf(device))
    , m_chunkSize(chunkSize)
    , m_start(start)
{
    // A sequential device cannot seek, and need not when the window starts where it stands.
    if (m_descriptor < 0 && m_device.pos() != start && !m_device.seek(start))
        m_ended = true;
}

bool StreamWindow::ensure(qint64 count)
{
    while (available() < count) {
        if (m_ended)
            return false;
        m_buffer.remove(0, m_offset);
        m_start += m_offset;
        m_offset = 0;
        const qsizetype kept = m_buffer.size();
        m_buffer.resize(kept + m_chunkSize);
        const qint64 got = readChunk(m_buffer.data() + kept, m_start + kept);
        m_buffer.resize(kept + qMax<qint64>(got, 0));
        if (got <= 0)
            m_ended = true; // end of the file, or a read error: either ends the stream
    }
    return true;
}

void StreamWindow::moveTo(qint64 position)
{
    if (position >= m_start && position <= m_start + m_buffer.size()) {
        m_offset = position - m_start;
        return;
    }
    m_buffer.clear();
    m_offset = 0;
    m_start = position;
    // A device that is no file is read where it stands.
    m_ended = position < 0 || (m_descriptor < 0 && !m_device.seek(position));
}

qint64 StreamWindow::readChunk(char *into, qint64 at)
{
    if (m_descriptor < 0)
        return m_device.read(into, m_chunkSize);
    ssize_t got;
    do
        got = ::pread(m_descriptor, into, size_t(m_chunkSize), off_t(at));
    while (got < 0 && errno == EINTR);
    return got;
}
