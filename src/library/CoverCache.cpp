// The scanner's cover cache: one JPEG per artist and album in the "MusicCovers" folder.
#include "MusicFileScanner.h"

#include "Console.h"
#include "CoverFallbackDecoder.h"
#include "CoverTranscoder.h"
#include "Paths.h"
#include "UnicodeText.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Characters that cannot stand in a file name on common file systems.
QString safeNamePart(const QString &text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString safe = text;
    for (QChar &c : safe) {
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    }
    // Trimmed after the replacement, so an underscore made at either end stays; only inner
    // spaces become underscores.
    return safe.trimmed().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// The picture as the JPEG the cache stores, or nothing where it does not decode; *tooCostly tells
// a picture refused for what decoding it would cost. JPEG, PNG, GIF and WebP pictures are
// re-encoded a row at a time; the rest, and what the transcoder leaves, are decoded whole where that
// is bounded. A picture the transcoder refuses is not handed to Qt either: its reader would pay the
// same.
std::optional<QByteArray> cacheJpeg(const QByteArray &picture, bool *tooCostly)
{
    CoverTranscoder::Result transcoded = CoverTranscoder::toJpeg(picture, 80);
    switch (transcoded.outcome) {
    case CoverTranscoder::Outcome::transcoded:
        return std::move(transcoded.jpeg);
    case CoverTranscoder::Outcome::tooCostly:
        *tooCostly = true;
        return std::nullopt;
    case CoverTranscoder::Outcome::unhandled:
        break;
    }
    const CoverFallbackDecoder::Result decoded = CoverFallbackDecoder::decode(picture);
    *tooCostly = decoded.outcome == CoverFallbackDecoder::Outcome::tooCostly;
    return MusicFileScanner::jpegData(decoded.image, 0.8);
}

} // namespace

QString MusicFileScanner::coverFileName(const QString &artist, const QString &album)
{
    const QString stem = safeNamePart(artist) + QLatin1Char('_') + safeNamePart(album);
    const QString extension = QStringLiteral(".jpg");
    const QByteArray whole = QFile::encodeName(stem + extension);
    if (whole.size() <= UnicodeText::maxFileNameBytes)
        return stem + extension;
    // Too long for a directory entry: the start of the name, cut between characters, and a hash of
    // the whole name, so that the same texts always find their file and two long names hardly
    // ever meet in one.
    const QString tail = QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex().left(16)) + extension;
    return UnicodeText::leftWithinEncodedBytes(stem, UnicodeText::maxFileNameBytes - QFile::encodeName(tail).size()) + tail;
}

std::optional<QByteArray> MusicFileScanner::jpegData(const QImage &image, double compressionFactor)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", qRound(compressionFactor * 100)) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QString MusicFileScanner::saveCoverImage(const QByteArray &imageData, const QString &artist, const QString &album) const
{
    const QString name = coverFileName(artist, album);
    const QString location = m_coverCacheDirectory + QLatin1Char('/') + name;
    if (QFileInfo::exists(location)) {
        Console::printLine(QStringLiteral("封面文件已存在: ") + name);
        return name;
    }
    bool tooCostly = false;
    const std::optional<QByteArray> jpeg = cacheJpeg(imageData, &tooCostly);
    if (tooCostly) {
        Console::printLine(QStringLiteral("封面图片过大，已跳过: ") + name);
        return Song::defaultCover;
    }
    if (!jpeg)
        return Song::defaultCover;

    // Written under a temporary name and renamed into place, so a cover that exists is always
    // whole, even after a crash or a quit in the middle of the write.
    QTemporaryFile temporary(m_coverCacheDirectory + QStringLiteral("/.cover-XXXXXX"));
    QString error;
    if (!temporary.open() || temporary.write(*jpeg) != jpeg->size() || !temporary.flush()) {
        error = temporary.errorString();
    } else if (!temporary.rename(location)) {
        // Another scan may have stored the same name meanwhile: the first picture stays.
        if (QFileInfo::exists(location)) {
            Console::printLine(QStringLiteral("封面文件已存在: ") + name);
            return name;
        }
        error = temporary.errorString();
    }
    if (!error.isEmpty()) {
        Console::printLine(QStringLiteral("保存封面失败: ") + error);
        return Song::defaultCover;
    }
    temporary.setAutoRemove(false);
    Console::printLine(QStringLiteral("封面已保存: ") + name);
    return name;
}

int MusicFileScanner::removeCoverLeftovers()
{
    // The temporary names saveCoverImage writes under: ".cover-" and six random characters.
    static const QRegularExpression temporaryName(QStringLiteral("^\\.cover-[A-Za-z0-9]{6}$"));
    QDir folder(Paths::documentsFolder() + QStringLiteral("/MusicCovers"));
    int removed = 0;
    const QStringList names = folder.entryList({QStringLiteral(".cover-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (temporaryName.match(name).hasMatch() && folder.remove(name))
            ++removed;
    }
    return removed;
}

QString MusicFileScanner::coverImagePathFor(const std::optional<QByteArray> &coverBytes, const QString &artist,
                                            const QString &album) const
{
    if (!coverBytes)
        return Song::defaultCover;
    const QString name = coverFileName(artist, album);
    if (QFileInfo::exists(m_coverCacheDirectory + QLatin1Char('/') + name)) {
        Console::printLine(QStringLiteral("封面已存在，跳过处理: ") + name);
        return name;
    }
    return saveCoverImage(*coverBytes, artist, album);
}
