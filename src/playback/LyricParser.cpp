#include "LyricParser.h"

#include "Console.h"
#include "LyricTextDecoder.h"
#include "Paths.h"
#include "RegularFile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace LyricParser {

namespace {

// A time tag: [m:ss] with one to three digits of minutes (audiobooks run past 99), two of seconds,
// an optional fraction of one, two or three digits (tenths, hundredths, milliseconds) and blanks
// before the bracket. The first one anywhere in a line opens its timed part; the words before it
// are dropped.
const QString timeTagPattern = QStringLiteral(R"(\[(\d{1,3}):(\d{2})(?:\.(\d{1,3}))?\h*\])");
// A word stamp of enhanced LRC, <m:ss.xx> in the same forms: when the word after it is sung. The
// panel shows whole lines, so the stamps go from the words.
const QString wordStampPattern = QStringLiteral(R"(<\d{1,3}:\d{2}(?:\.\d{1,3})?\h*>)");

// A line's time in milliseconds and its words, before the offset is known.
struct TimedWords
{
    qint64 milliseconds = 0;
    QString text;
};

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

// The bracket text of a metadata line such as [ar:Someone] or [offset:+500]: a bracket whose text
// holds a colon and does not begin with a number. The whole line goes, even when a time tag
// follows. None for any other line.
std::optional<QStringView> metadataTag(QStringView line)
{
    if (!line.startsWith(QLatin1Char('[')) || !line.contains(QLatin1Char(':')))
        return std::nullopt;
    const qsizetype close = line.indexOf(QLatin1Char(']'), 1);
    const QStringView bracket = line.mid(1, close < 0 ? -1 : close - 1);
    if (!bracket.contains(QLatin1Char(':')) || QChar::isNumber(firstCodePoint(bracket)))
        return std::nullopt;
    return bracket;
}

// The milliseconds of an [offset:+500] tag; none for another tag or a value that is no whole
// number of milliseconds that fits an int (which keeps the arithmetic on times in range).
std::optional<int> offsetOf(QStringView tag)
{
    const QLatin1StringView key("offset:");
    if (!tag.startsWith(key))
        return std::nullopt;
    bool ok = false;
    const int milliseconds = trimmedHorizontally(tag.sliced(key.size())).toInt(&ok);
    return ok ? std::optional<int>(milliseconds) : std::nullopt;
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

// One digit is tenths, two are hundredths, three are milliseconds.
int fractionInMilliseconds(QStringView fraction)
{
    const int value = asciiNumber(fraction);
    switch (fraction.size()) {
    case 1: return value * 100;
    case 2: return value * 10;
    default: return value;
    }
}

qint64 millisecondsOf(const QRegularExpressionMatch &tag)
{
    const qint64 minutes = asciiNumber(tag.capturedView(1));
    const qint64 seconds = asciiNumber(tag.capturedView(2));
    return (minutes * 60 + seconds) * 1000 + fractionInMilliseconds(tag.capturedView(3));
}

// The words of a timed part: trimmed, with the word stamps taken out.
QString wordsOf(QStringView text, const QRegularExpression &wordStamp)
{
    text = trimmedHorizontally(text);
    if (!text.contains(QLatin1Char('<')))
        return text.toString();
    QString words;
    words.reserve(text.size());
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator stamps = wordStamp.globalMatch(text); stamps.hasNext();) {
        const QRegularExpressionMatch stamp = stamps.next();
        words.append(text.sliced(from, stamp.capturedStart() - from));
        from = stamp.capturedEnd();
    }
    words.append(text.sliced(from));
    return trimmedHorizontally(words).toString();
}

// Appends the timed lines of one trimmed line. Tags in a run (blanks between them allowed) each
// give a line with the words after the run, up to the next tag or the end of the line.
void appendTimedLines(QStringView line, const QRegularExpression &timeTag, const QRegularExpression &wordStamp,
                      QList<TimedWords> &lines)
{
    QList<qint64> runTimes;
    qsizetype wordsStart = 0;
    const auto endRun = [&](qsizetype wordsEnd) {
        const QString words = wordsOf(line.sliced(wordsStart, wordsEnd - wordsStart), wordStamp);
        for (qint64 time : std::as_const(runTimes))
            lines.append(TimedWords{time, words});
        runTimes.clear();
    };
    for (QRegularExpressionMatchIterator tags = timeTag.globalMatch(line); tags.hasNext();) {
        const QRegularExpressionMatch tag = tags.next();
        const QStringView gap = line.sliced(wordsStart, tag.capturedStart() - wordsStart);
        if (!runTimes.isEmpty() && !trimmedHorizontally(gap).isEmpty())
            endRun(tag.capturedStart());
        runTimes.append(millisecondsOf(tag));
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
    const std::optional<QString> content =
        contents.ok() ? LyricTextDecoder::decode(contents.bytes) : std::nullopt;
    if (!content) {
        Console::printLine(QStringLiteral("无法读取歌词文件: ") + lyricFilePath);
        return {};
    }
    return parse(*content);
}

QList<LyricLine> parse(const QString &content)
{
    // \d must accept any decimal digit, as the format's readers do.
    const QRegularExpression timeTag(timeTagPattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!timeTag.isValid())
        return {};
    // Compiled at its first use, by the first line with a "<" in its words: most files have none.
    const QRegularExpression wordStamp(wordStampPattern, QRegularExpression::UseUnicodePropertiesOption);

    QList<TimedWords> timed;
    int offset = 0; // the last offset tag holds, wherever it stands
    for (QStringView rawLine : splitLines(content)) {
        const QStringView line = trimmedHorizontally(rawLine);
        if (line.isEmpty())
            continue;
        if (const std::optional<QStringView> tag = metadataTag(line)) {
            offset = offsetOf(*tag).value_or(offset);
            continue;
        }
        appendTimedLines(line, timeTag, wordStamp, timed);
    }
    // Files are written in time order but for repeated lines; those alone need the sort. The
    // offset moves every line alike and stops at 0, which keeps the order.
    const auto earlier = [](const TimedWords &a, const TimedWords &b) { return a.milliseconds < b.milliseconds; };
    if (!std::is_sorted(timed.cbegin(), timed.cend(), earlier))
        std::stable_sort(timed.begin(), timed.end(), earlier);

    QList<LyricLine> lines;
    lines.reserve(timed.size());
    for (TimedWords &words : timed) {
        LyricLine lyric;
        // A positive offset shows the lines sooner.
        lyric.timestamp = double(std::max<qint64>(0, words.milliseconds - offset)) / 1000.0;
        lyric.text = std::move(words.text);
        lines.append(std::move(lyric));
    }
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
