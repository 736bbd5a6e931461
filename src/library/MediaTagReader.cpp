// The scanner's reading of one file's tags through the metadata source.
#include "MusicFileScanner.h"

#include "CommentText.h"

#include <QFileInfo>
#include <QtEndian>

#include <cmath>

namespace {

// U+00A9 is the first character of the MP4 item names built below, such as the one ending in
// "gen".
const QString copyrightSign = QString(QChar(0x00A9));

bool isOneOf(const QString &text, std::initializer_list<QString> candidates)
{
    // An exact, case-sensitive linear search over the few candidates.
    return std::find(candidates.begin(), candidates.end(), text) != candidates.end();
}

// Text fields take a tag's text trimmed, and only when something is left.
void applyText(const MetadataValue &value, QString &field)
{
    if (const QString *text = std::get_if<QString>(&value)) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty())
            field = trimmed;
    }
}

void applyTrackNumber(const MetadataValue &value, qint64 &field)
{
    // Text that fails to parse leaves the field unchanged. Bytes are read as a single big-endian
    // 32-bit number from the first four bytes, so 00 00 00 05 00 0C gives 5 and anything past the
    // fourth byte is ignored.
    if (const qint64 *number = std::get_if<qint64>(&value)) {
        field = *number;
    } else if (const QString *text = std::get_if<QString>(&value)) {
        // "3/12" names track 3 of 12.
        if (const auto track = CommentText::parseWholeNumber(QStringView(*text).split(u'/').first()))
            field = *track;
    } else if (const QByteArray *bytes = std::get_if<QByteArray>(&value)) {
        // MP4 layout: two zero bytes, then the 16-bit track number.
        if (bytes->size() >= 4)
            field = qFromBigEndian<quint32>(bytes->constData());
    }
}

void applyYear(const MetadataValue &value, qint64 &field, bool acceptNumber)
{
    // Text always overwrites the field, with 0 when extractYear finds no year, so a later text
    // item without a year clears an earlier one. Numbers are taken only when acceptNumber is set,
    // and the common creation-date key passes false.
    if (const QString *text = std::get_if<QString>(&value))
        field = MusicFileScanner::extractYear(*text);
    else if (const qint64 *number = std::get_if<qint64>(&value); number && acceptNumber)
        field = *number;
}

void applyCover(const MetadataValue &value, std::optional<QByteArray> &cover)
{
    // Only bytes are taken, and a later cover item replaces an earlier one.
    if (const QByteArray *bytes = std::get_if<QByteArray>(&value))
        cover = *bytes;
}

// These fields hold the defaults a file keeps when no tag supplies a value; songFromMetadata sets
// title to the file name before it reads any tag.
struct WorkingValues
{
    QString title;
    QString artist = MusicFileScanner::unknownArtist;
    QString album = MusicFileScanner::unknownAlbum;
    QString genre = MusicFileScanner::unknownGenre;
    qint64 trackNumber = 0;
    qint64 year = 0;
    std::optional<QByteArray> cover;
};

// An item with a common key is judged by that key alone.
void applyCommonKeyItem(const QString &key, const MetadataValue &value, WorkingValues &working)
{
    // Each branch overwrites, so when several items name the same field, the last one that applies
    // wins.
    if (key == MetadataCommonKey::title)
        applyText(value, working.title);
    else if (key == MetadataCommonKey::artist)
        applyText(value, working.artist);
    else if (key == MetadataCommonKey::albumName)
        applyText(value, working.album);
    else if (key == MetadataCommonKey::creationDate)
        applyYear(value, working.year, false);
    else if (key == MetadataCommonKey::artwork)
        applyCover(value, working.cover);
}

void applyIdentifierItem(const QString &id, const MetadataValue &value, WorkingValues &working)
{
    // Each branch accepts both ID3 and MP4 identifiers, so files in either format fill the same
    // field.
    if (isOneOf(id, {QStringLiteral("TCON"), copyrightSign + QStringLiteral("gen"),
                     QStringLiteral("com.apple.iTunes.contentRating")}))
        applyText(value, working.genre);
    else if (isOneOf(id, {QStringLiteral("TRCK"), QStringLiteral("trkn")}))
        applyTrackNumber(value, working.trackNumber);
    else if (isOneOf(id, {QStringLiteral("TYER"), QStringLiteral("TDRC"), copyrightSign + QStringLiteral("day"),
                          QStringLiteral("com.apple.iTunes.releaseDate")}))
        applyYear(value, working.year, true);
    else if (isOneOf(id, {QStringLiteral("APIC"), QStringLiteral("covr")}))
        applyCover(value, working.cover);
}

bool isWordCharacter(char32_t c)
{
    // Letters, marks, digits of any script and connector punctuation count as word characters, as
    // they do for a Unicode \b.
    if (c == U'_')
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<Song> MusicFileScanner::extractMetadata(const QString &path)
{
    return extractMetadata(openAudioFile(path));
}

std::optional<Song> MusicFileScanner::extractMetadata(const OpenedAudioFile &file)
{
    const QString &path = file.path();
    const QString extension = QFileInfo(path).suffix().toLower();
    // FLAC and OGG files go to their own readers before any metadata source is created.
    if (extension == QLatin1String("flac"))
        return extractFLACMetadata(file);
    if (extension == QLatin1String("ogg"))
        return extractOGGMetadata(file);

    // Failures are thrown as MusicScanError rather than returned as nothing, so callers must catch
    // them.
    const auto failure = [&path](const QString &description) {
        return MusicScanError::metadataReadError(QStringLiteral("读取元数据失败: ") + path + QStringLiteral(", 错误: ")
                                                 + description);
    };
    const std::unique_ptr<MetadataSource> source = metadataSource(file);
    const auto items = source->loadMetadata();
    if (!items.ok())
        throw failure(items.error);
    // Items and duration are loaded separately, and either failure throws with the same message
    // prefix.
    const auto duration = source->loadDuration();
    if (!duration.ok())
        throw failure(duration.error);
    return songFromMetadata(path, *items.value, *duration.value);
}

Song MusicFileScanner::songFromMetadata(const QString &path, const QList<MetadataItem> &items, double duration) const
{
    WorkingValues working;
    // The file name without its last suffix is the fallback title: "01 Song.live.mp3" gives "01
    // Song.live".
    working.title = QFileInfo(path).completeBaseName();
    for (const MetadataItem &item : items) {
        // Items whose value could not be read are skipped entirely.
        if (item.valueError)
            continue;
        // A common key takes precedence, so an item that has both a common key and an identifier
        // is never judged by its identifier.
        if (item.commonKey)
            applyCommonKeyItem(*item.commonKey, item.value, working);
        else if (item.identifier)
            applyIdentifierItem(*item.identifier, item.value, working);
    }
    // The cover path is derived from the final artist and album, after every item has been
    // applied.
    const QString cover = coverImagePathFor(working.cover, working.artist, working.album);
    // A NaN or infinite duration is stored as 0, since encodeSongs fails on a duration that JSON
    // cannot hold.
    return Song(working.title, working.artist, working.album, working.trackNumber, working.year, working.genre,
                std::isfinite(duration) ? duration : 0.0, path, cover);
}

qint64 MusicFileScanner::extractYear(const QString &text)
{
    // The leftmost "19dd" or "20dd" with a non-word character (or an end) on both sides; the
    // same rule as the pattern \b(19|20)\d{2}\b with Unicode word characters.
    const QList<uint> points = text.toUcs4();
    const qsizetype count = points.size();
    for (qsizetype i = 0; i + 4 <= count; ++i) {
        const bool century = (points[i] == '1' && points[i + 1] == '9') || (points[i] == '2' && points[i + 1] == '0');
        if (!century || !QChar::isDigit(points[i + 2]) || !QChar::isDigit(points[i + 3]))
            continue;
        if (i > 0 && isWordCharacter(points[i - 1]))
            continue;
        if (i + 4 < count && isWordCharacter(points[i + 4]))
            continue;
        // Digits of other scripts match the pattern but do not read as a number.
        if (points[i + 2] > '9' || points[i + 3] > '9')
            return 0;
        // At this point both last digits are ASCII, so subtracting '0' gives their values.
        return (points[i] - '0') * 1000 + (points[i + 1] - '0') * 100 + (points[i + 2] - '0') * 10 + (points[i + 3] - '0');
    }
    return 0;
}
