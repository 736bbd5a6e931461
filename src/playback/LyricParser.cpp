#include "LyricParser.h"

#include "Console.h"
#include "Paths.h"
#include "RegularFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace LyricParser {

namespace {

// A time tag: [mm:ss], [mm:ss.xx] or [mm:ss.xxx]. The first one anywhere in a line opens its
// timed part; the words before it are dropped.
const QString timeTagPattern = QStringLiteral(R"(\[(\d{2}):(\d{2})(?:\.(\d{2,3}))?\])");

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontally(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QList<QStringView> splitLines(QStringView content)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (isLineBreak(content[i])) {
            lines.append(content.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(content.mid(start));
    return lines;
}

char32_t firstCodePoint(QStringView text)
{
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// Metadata lines such as [ar:Someone] or [offset:+500]: a bracket whose text holds a colon and
// does not begin with a number. The whole line goes, even when a time tag follows.
bool isTagLine(QStringView line)
{
    if (!line.startsWith(QLatin1Char('[')) || !line.contains(QLatin1Char(':')))
        return false;
    const qsizetype close = line.indexOf(QLatin1Char(']'), 1);
    const QStringView bracket = line.mid(1, close < 0 ? -1 : close - 1);
    return bracket.contains(QLatin1Char(':')) && !QChar::isNumber(firstCodePoint(bracket));
}

// Only ASCII digits convert; a time written in other digits counts as 0.
int asciiNumber(QStringView digits)
{
    int value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

double fractionInMilliseconds(QStringView fraction)
{
    if (fraction.isEmpty())
        return 0.0;
    const int value = asciiNumber(fraction);
    return fraction.size() == 2 ? value * 10.0 : double(value);
}

double timestampOf(const QRegularExpressionMatch &tag)
{
    const int minutes = asciiNumber(tag.capturedView(1));
    const int seconds = asciiNumber(tag.capturedView(2));
    return double(minutes * 60 + seconds) + fractionInMilliseconds(tag.capturedView(3)) / 1000.0;
}

// Appends the timed lines of one trimmed line. Tags in a run (blanks between them allowed) each
// give a line with the words after the run, up to the next tag or the end of the line.
void appendTimedLines(QStringView line, const QRegularExpression &timeTag, QList<LyricLine> &lines)
{
    QList<double> runTimes;
    qsizetype wordsStart = 0;
    const auto endRun = [&](qsizetype wordsEnd) {
        const QString words = trimmedHorizontally(line.sliced(wordsStart, wordsEnd - wordsStart)).toString();
        for (double time : std::as_const(runTimes)) {
            LyricLine lyric;
            lyric.timestamp = time;
            lyric.text = words;
            lines.append(lyric);
        }
        runTimes.clear();
    };
    for (QRegularExpressionMatchIterator tags = timeTag.globalMatch(line); tags.hasNext();) {
        const QRegularExpressionMatch tag = tags.next();
        const QStringView gap = line.sliced(wordsStart, tag.capturedStart() - wordsStart);
        if (!runTimes.isEmpty() && !trimmedHorizontally(gap).isEmpty())
            endRun(tag.capturedStart());
        runTimes.append(timestampOf(tag));
        wordsStart = tag.capturedEnd();
    }
    if (!runTimes.isEmpty())
        endRun(line.size());
}

} // namespace

std::optional<QString> findLyricFile(const QString &songFilePath)
{
    QString songPath = songFilePath;
    if (!songPath.startsWith(QLatin1Char('/'))) {
        const QString documents = Paths::documentsFolder();
        if (documents.isEmpty())
            return std::nullopt;
        songPath = documents + QLatin1Char('/') + songPath;
    }
    const qsizetype slash = songPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = songPath.left(slash + 1);
    QString baseName = songPath.mid(slash + 1);
    const qsizetype dot = baseName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        baseName.truncate(dot);
    const QString candidate = folder + baseName + QStringLiteral(".lrc");
    if (!QFileInfo::exists(candidate))
        return std::nullopt;
    return candidate;
}

QList<LyricLine> loadLyrics(const QString &lyricFilePath)
{
    // Only a regular file is read (a FIFO would block the window until something writes to it),
    // and only up to a size that lyrics never reach.
    const RegularFile::Contents contents = RegularFile::read(lyricFilePath, maximumFileBytes);
    if (contents.status == RegularFile::Status::tooLarge) {
        Console::printLine(QStringLiteral("歌词文件过大，未加载: ") + lyricFilePath);
        return {};
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString content = contents.ok() ? QString(decoder.decode(contents.bytes)) : QString();
    if (!contents.ok() || decoder.hasError()) {
        Console::printLine(QStringLiteral("无法读取歌词文件: ") + lyricFilePath);
        return {};
    }
    return parse(content);
}

QList<LyricLine> parse(const QString &content)
{
    // \d must accept any decimal digit, as the format's readers do.
    const QRegularExpression timeTag(timeTagPattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!timeTag.isValid())
        return {};

    QList<LyricLine> lines;
    for (QStringView rawLine : splitLines(content)) {
        const QStringView line = trimmedHorizontally(rawLine);
        if (line.isEmpty() || isTagLine(line))
            continue;
        appendTimedLines(line, timeTag, lines);
    }
    // Files are written in time order but for repeated lines; those alone need the sort.
    const auto earlier = [](const LyricLine &a, const LyricLine &b) { return a.timestamp < b.timestamp; };
    if (!std::is_sorted(lines.cbegin(), lines.cend(), earlier))
        std::stable_sort(lines.begin(), lines.end(), earlier);
    return lines;
}

std::optional<qsizetype> currentLineIndex(const QList<LyricLine> &lines, double time)
{
    if (lines.isEmpty() || lines.first().timestamp > time)
        return std::nullopt;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].timestamp <= time)
            return i;
    }
    return std::nullopt;
}

} // namespace LyricParser
