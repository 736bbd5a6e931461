/*
 * Finds the Vorbis comment header packet (type 3, then "vorbis") among an Ogg file's page bodies.
 * From it, the code either maps the comments or extracts the base64 picture comment. Each extract
 * first checks the capture pattern, which also rewinds the file, and then walks the page bodies
 * with an OggPageReader. Each page body is tested on its own as a packet. The first body that
 * passes decides the comment result; the cover search keeps going past comment packets that have
 * no picture.
 */
#include "OggVorbisComments.h"

#include "CommentText.h"
#include "FlacPictureBlock.h"
#include "OggPageReader.h"
#include "OggStream.h"

#include "Console.h"

#include <QFile>

namespace OggVorbisComments {

namespace {

constexpr qsizetype kPacketHeaderLength = 7; // type 3 and "vorbis"
constexpr QLatin1StringView kPictureKey("METADATA_BLOCK_PICTURE=");

// The length test comes first, so the six bytes after the type byte are always inside the body.
bool isCommentPacket(const QByteArray &body)
{
    return body.size() >= kPacketHeaderLength && body[0] == 3
        && QByteArrayView(body).sliced(1, 6) == QByteArrayView("vorbis");
}

QString openError(const QString &path)
{
    return QStringLiteral("无法打开OGG文件: ") + path;
}

QString notOggError()
{
    return QStringLiteral("不是有效的OGG文件");
}

// Prints the error and returns it with no comments; an open failure in the path overload is
// returned without this print.
Result failedAfterOpen(const QString &error)
{
    Console::printLine(QStringLiteral("Error during OGG Vorbis comment extraction: ") + error);
    return Result{std::nullopt, error};
}

} // namespace

Result extractOGGVorbisComments(QIODevice &file)
{
    if (!OggStream::startsWithCapturePattern(file))
        return failedAfterOpen(notOggError());
    OggPageReader reader(file);
    while (const auto body = reader.readOGGPagePayload()) {
        if (!isCommentPacket(*body))
            continue;
        // A packet holding only its 7-byte header gives an empty map rather than none.
        if (body->size() == kPacketHeaderLength)
            return Result{VorbisCommentMap(), {}};
        // A list whose header does not parse gives no comments and no error.
        return Result{parseOGGVorbisComments(QByteArrayView(*body).sliced(kPacketHeaderLength)), {}};
    }
    if (reader.hasError())
        return failedAfterOpen(reader.errorString());
    // No comment packet before the end of the file: no comments and no error.
    return Result{};
}

Result extractOGGVorbisComments(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result{std::nullopt, openError(path)};
    return extractOGGVorbisComments(file);
}

std::optional<QByteArray> extractOGGCover(QIODevice &file)
{
    // A file that is not Ogg gives none here without a printed line, unlike the comment
    // extraction.
    if (!OggStream::startsWithCapturePattern(file))
        return std::nullopt;
    OggPageReader reader(file);
    while (const auto body = reader.readOGGPagePayload()) {
        if (!isCommentPacket(*body))
            continue;
        // A comment packet without a usable picture does not end the search, so a file without a
        // cover is read to its end.
        if (auto picture = extractPictureFromComments(QByteArrayView(*body).sliced(kPacketHeaderLength)))
            return picture;
    }
    // Reaching the end of the file without a read error prints nothing.
    if (reader.hasError())
        Console::printLine(QStringLiteral("提取OGG封面失败: ") + reader.errorString());
    return std::nullopt;
}

std::optional<QByteArray> extractOGGCover(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return extractOGGCover(file);
}

std::optional<QByteArray> extractPictureFromComments(QByteArrayView list)
{
    std::optional<QByteArray> picture;
    // A list whose header does not parse visits no comment, so the result stays none.
    VorbisCommentList(list).forEachComment([&picture](QByteArrayView comment) {
        const auto text = CommentText::decodeUtf8(comment);
        if (!text || !CommentText::startsWithKey(*text, kPictureKey))
            return true;
        // A line break or any other non-alphabet character makes the decode fail; that comment is
        // skipped and the walk goes on.
        const auto block = CommentText::decodeBase64(QStringView(*text).sliced(kPictureKey.size()));
        if (!block)
            return true;
        // The first picture comment that decodes decides, whether its body parses or not.
        picture = FlacPictureBlock::parseFLACPictureBlock(*block);
        return false;
    });
    return picture;
}

std::optional<VorbisCommentMap> parseOGGVorbisComments(QByteArrayView list)
{
    const VorbisCommentList comments(list);
    // Unlike the FLAC parse, there is no 9-byte minimum: an 8-byte list with an empty vendor and a
    // count gives an empty map.
    if (!comments.hasHeader())
        return std::nullopt;
    return comments.toMap();
}

} // namespace OggVorbisComments
