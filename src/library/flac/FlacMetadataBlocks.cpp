#include "FlacMetadataBlocks.h"

#include "FlacPictureBlock.h"

#include "Console.h"

#include <QFile>
#include <QtEndian>

namespace FlacMetadataBlocks {

namespace {

constexpr int kVorbisCommentType = 4;
constexpr int kPictureType = 6;

struct BlockHeader
{
    bool isLast = false;
    int type = 0;
    qint64 bodyLength = 0;
};

// Up to `count` bytes; fewer at the end of the file, none after a read error.
QByteArray readUpTo(QIODevice &file, qint64 count)
{
    if (!file.isSequential())
        count = qBound<qint64>(0, file.size() - file.pos(), count); // no buffer larger than the file
    QByteArray bytes;
    bytes.resize(qsizetype(count));
    qint64 total = 0;
    while (total < count) {
        const qint64 got = file.read(bytes.data() + total, count - total);
        if (got <= 0)
            break;
        total += got;
    }
    bytes.truncate(qsizetype(total));
    return bytes;
}

std::optional<BlockHeader> readBlockHeader(QIODevice &file)
{
    const QByteArray header = readUpTo(file, 4);
    if (header.size() < 4)
        return std::nullopt;
    const auto first = uchar(header[0]);
    return BlockHeader{(first & 0x80) != 0, first & 0x7F,
                       qint64(qFromBigEndian<quint32>(header.constData()) & 0xFFFFFF)};
}

// Passes over a body. A seek past the end stands for the end of the file, where the next
// header read finds nothing; devices that refuse such a seek are moved to their end instead.
void skipBody(QIODevice &file, qint64 length)
{
    const qint64 target = file.pos() + length;
    if (!file.isSequential() && target > file.size())
        file.seek(file.size());
    else
        file.seek(target);
}

bool hasFlacMarker(QIODevice &file)
{
    return readUpTo(file, 4) == QByteArrayView("fLaC");
}

} // namespace

std::optional<QByteArray> extractFLACCover(QIODevice &file)
{
    if (!hasFlacMarker(file)) {
        Console::printLine(QStringLiteral("不是有效的FLAC文件"));
        return std::nullopt;
    }
    while (const auto header = readBlockHeader(file)) {
        if (header->type == kPictureType) {
            if (auto picture = FlacPictureBlock::parseFLACPictureBlock(readUpTo(file, header->bodyLength)))
                return picture;
        } else {
            skipBody(file, header->bodyLength);
        }
        if (header->isLast)
            break;
    }
    return std::nullopt;
}

std::optional<QByteArray> extractFLACCover(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Console::printLine(QStringLiteral("无法打开FLAC文件: ") + path);
        return std::nullopt;
    }
    return extractFLACCover(file);
}

std::optional<VorbisCommentMap> readFLACVorbisComments(QIODevice &file)
{
    if (!file.seek(4))
        return std::nullopt;
    while (const auto header = readBlockHeader(file)) {
        if (header->type == kVorbisCommentType)
            return VorbisCommentList::parseVorbisComments(readUpTo(file, header->bodyLength));
        skipBody(file, header->bodyLength);
        if (header->isLast)
            break;
    }
    return std::nullopt;
}

std::optional<VorbisCommentMap> readFLACVorbisComments(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readFLACVorbisComments(file);
}

} // namespace FlacMetadataBlocks
