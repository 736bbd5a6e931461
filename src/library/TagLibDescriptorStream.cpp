#include "TagLibDescriptorStream.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr unsigned long smallRead = 1024;
// A ByteVector counts its bytes in an unsigned int.
constexpr unsigned long largestBlock = std::numeric_limits<unsigned int>::max();
} // namespace

TagLibDescriptorStream::TagLibDescriptorStream(OpenedAudioFile file)
    : m_file(std::move(file))
    , m_name(QFile::encodeName(m_file.path()))
{
}

TagLib::ByteVector TagLibDescriptorStream::readBlock(unsigned long length)
{
    if (!isOpen() || length == 0)
        return {};
    // No buffer beyond the end of the file: a damaged size field asks for gigabytes. Small reads
    // are not worth the size query, as in FileStream.
    if (length > smallRead) {
        const long available = std::max(0L, this->length() - m_position);
        length = std::min({length, static_cast<unsigned long>(available), largestBlock});
    }
    TagLib::ByteVector block(static_cast<unsigned int>(length));
    unsigned long total = 0;
    while (total < length) {
        const ssize_t got = ::pread(m_file.descriptor(), block.data() + total, length - total, m_position + long(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the end (the file shrank), or a read error: what was read so far
        total += static_cast<unsigned long>(got);
    }
    block.resize(static_cast<unsigned int>(total));
    m_position += long(total);
    return block;
}

void TagLibDescriptorStream::seek(long offset, Position p)
{
    if (!isOpen())
        return;
    long base = 0;
    if (p == Current)
        base = m_position;
    else if (p == End)
        base = length();
    else if (p != Beginning)
        return;
    // As fseek: a position before the start (or beyond what a long holds) is refused and leaves the
    // position as it was; one past the end is fine.
    if (offset < 0 ? base + offset < 0 : base > std::numeric_limits<long>::max() - offset)
        return;
    m_position = base + offset;
}

long TagLibDescriptorStream::length()
{
    struct stat info {};
    if (!isOpen() || ::fstat(m_file.descriptor(), &info) != 0)
        return 0;
    return long(info.st_size);
}
