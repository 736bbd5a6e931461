#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// The bytes of a device not yet walked, refilled in chunks of plain reads from a position of its
// own, never mapped: a file cut short by another program while it is walked only ends the walk
// early. A file is read at that position (pread), which leaves the file's own position and buffer
// as they were and costs one system call a chunk; other devices are sought and read. The buffer
// holds at most one chunk beyond what the walker asked to see at once.
class StreamWindow
{
public:
    static constexpr qint64 defaultChunkSize = 64 * 1024;

    // From the device's current position.
    explicit StreamWindow(QIODevice &device, qint64 chunkSize = defaultChunkSize);
    StreamWindow(QIODevice &device, qint64 start, qint64 chunkSize);

    // Makes at least `count` bytes available from the current offset; false at the end (or at a
    // read error, which ends the stream as well).
    bool ensure(qint64 count);
    // The bytes available from the current offset.
    qint64 available() const { return m_buffer.size() - m_offset; }
    const uchar *data() const { return reinterpret_cast<const uchar *>(m_buffer.constData()) + m_offset; }
    void advance(qint64 count) { m_offset += count; }
    // Goes on from the device position, keeping what is buffered where it holds the position: a
    // jump over a large tag reads nothing of it.
    void moveTo(qint64 position);
    // The device position of the current offset.
    qint64 position() const { return m_start + m_offset; }

private:
    // Reads the chunk at the device position `at` (where a device that is no file stands already).
    qint64 readChunk(char *into, qint64 at);

    QIODevice &m_device;
    const int m_descriptor; // the file's, or -1 for a device that is no file
    const qint64 m_chunkSize;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    qint64 m_start = 0; // the device position of the buffer's first byte
    bool m_ended = false;
};
