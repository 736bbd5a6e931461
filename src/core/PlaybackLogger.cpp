#include "PlaybackLogger.h"

#include "JsonSupport.h"
#include "Paths.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <algorithm>

namespace {
const QString noLogs = QStringLiteral("No logs available");
const QString unreadable = QStringLiteral("Unable to read log file");
const QString unopenable = QStringLiteral("Unable to open log file");

bool isLineSeparator(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// Every separator ends a piece, so "a\r\nb" gives "a", "" and "b", and a trailing separator gives a
// final empty piece.
QStringList splitAtSeparators(const QString &text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineSeparator(text.at(i))) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

// A chunk may begin inside a multi-byte character whose lead bytes lie in the chunk before it.
// Those continuation bytes (at most three) wait for that chunk; everything else decodes now, with
// invalid bytes replaced rather than swallowing the rest of the log.
QByteArray takeLeadingContinuationBytes(QByteArray &bytes)
{
    qsizetype count = 0;
    while (count < 3 && count < bytes.size() && (uchar(bytes.at(count)) & 0xC0) == 0x80)
        ++count;
    const QByteArray carried = bytes.left(count);
    bytes.remove(0, count);
    return carried;
}

QString header(qsizetype shownLines)
{
    return QStringLiteral("... (showing last %1 lines) ...\n\n").arg(shownLines);
}

// The first lineCharacterLimit characters of a longer line, then the mark.
QString cutLine(QStringView line)
{
    if (line.size() <= PlaybackLogger::lineCharacterLimit)
        return line.toString();
    qsizetype kept = PlaybackLogger::lineCharacterLimit;
    if (line.at(kept - 1).isHighSurrogate())
        --kept;
    return line.left(kept).toString() + PlaybackLogger::lineCutMark;
}

// A line whose start was not read: the mark, then at most its last lineCharacterLimit characters.
QString cutLineFront(QStringView line)
{
    qsizetype from = std::max<qsizetype>(0, line.size() - PlaybackLogger::lineCharacterLimit);
    if (from > 0 && line.at(from).isLowSurrogate())
        ++from;
    return PlaybackLogger::lineCutMark + line.mid(from).toString();
}

// Cuts every overlong line of a text, its separators kept as they are.
QString cutLongLines(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineSeparator(text.at(i)))
            continue;
        result += cutLine(QStringView(text).mid(start, i - start));
        if (i < text.size())
            result += text.at(i);
        start = i + 1;
    }
    return result;
}

QString logFilePathFor(const QString &supportFolder)
{
    if (supportFolder.isEmpty())
        return {};
    const QString folder = supportFolder + QStringLiteral("/Quavermill/Logs");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/playback.log");
}
} // namespace

PlaybackLogger &PlaybackLogger::shared()
{
    static PlaybackLogger instance;
    return instance;
}

PlaybackLogger::PlaybackLogger() : m_logFilePath(logFilePathFor(Paths::applicationSupportFolder()))
{
    m_queue.setMaxThreadCount(1);
    m_queue.setThreadPriority(QThread::LowPriority);
}

PlaybackLogger::~PlaybackLogger()
{
    finishRunningWork();
}

void PlaybackLogger::finishRunningWork()
{
    m_queue.clear();
    m_queue.waitForDone();
}

QString PlaybackLogger::getLogContent(int lineCount) const
{
    if (m_logFilePath.isEmpty())
        return noLogs;
    const RegularFile::Contents contents = RegularFile::read(m_logFilePath, wholeFileLimit);
    switch (contents.status) {
    case RegularFile::Status::ok:
        // Invalid bytes show as U+FFFD rather than hiding the whole log.
        return cutLongLines(QString::fromUtf8(contents.bytes));
    case RegularFile::Status::missing:
        return noLogs;
    case RegularFile::Status::tooLarge:
        return readLastLines(m_logFilePath, lineCount);
    case RegularFile::Status::unreadable:
        // A large log goes to the tail reader, which cannot open it either.
        if (QFileInfo(m_logFilePath).size() > wholeFileLimit)
            return unopenable;
        break;
    case RegularFile::Status::notRegular:
        break;
    }
    return unreadable;
}

QFuture<QString> PlaybackLogger::readLogContent(int lineCount)
{
    // A read dropped before it ran (the logger going away) leaves its future cancelled.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    m_queue.start([this, promise, lineCount] {
        promise->addResult(getLogContent(lineCount));
        promise->finish();
    });
    return future;
}

QString PlaybackLogger::readLastLines(const QString &filePath, int lineCount)
{
    QFile file;
    if (RegularFile::open(filePath, file) != RegularFile::Status::ok)
        return unopenable;

    const qint64 stop = std::max<qint64>(0, file.size() - tailByteLimit);
    qint64 position = file.size();
    QStringList linesNewestFirst;
    QStringList partialNewestFirst; // the pieces of a line whose start is not read yet
    QByteArray carried;
    while (position > stop && linesNewestFirst.size() < lineCount) {
        const qint64 size = std::min(position - stop, chunkSize);
        position -= size;
        if (!file.seek(position))
            return unopenable;
        QByteArray bytes = file.read(size) + carried;
        carried = position > 0 ? takeLeadingContinuationBytes(bytes) : QByteArray();

        QStringList pieces = splitAtSeparators(QString::fromUtf8(bytes));
        if (pieces.size() == 1 && position > 0) {
            partialNewestFirst.append(pieces.first());
            continue;
        }
        // The chunk's last piece runs on into the partial line read before it.
        std::reverse(partialNewestFirst.begin(), partialNewestFirst.end());
        pieces.last() += partialNewestFirst.join(QString());
        partialNewestFirst.clear();
        if (position > 0)
            partialNewestFirst.append(pieces.takeFirst());
        for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
            linesNewestFirst.append(cutLine(*it));
    }

    // Stopped by the byte limit inside a line: the end of it that was read is shown, marked.
    const bool earlierLeftOut = position > 0;
    if (earlierLeftOut && linesNewestFirst.size() < lineCount) {
        std::reverse(partialNewestFirst.begin(), partialNewestFirst.end());
        const QString partial = partialNewestFirst.join(QString());
        if (!partial.isEmpty())
            linesNewestFirst.append(cutLineFront(partial));
    }

    const qsizetype shownCount = std::min<qsizetype>(linesNewestFirst.size(), std::max(lineCount, 0));
    QStringList shown = linesNewestFirst.mid(0, shownCount);
    std::reverse(shown.begin(), shown.end());
    const QString joined = shown.join(QLatin1Char('\n'));
    if (linesNewestFirst.size() >= lineCount)
        return header(lineCount) + joined;
    // Fewer lines than asked for, yet the start of the log was not reached: the header says how
    // many are shown.
    if (earlierLeftOut)
        return header(shownCount) + joined;
    return joined;
}

void PlaybackLogger::clearLogs()
{
    const QString path = m_logFilePath;
    m_queue.start([path] {
        QString ignored;
        JsonDocumentFile::writeAtomically(path, QByteArray(), &ignored);
    });
}
