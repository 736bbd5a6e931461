#include "PlaybackLogger.h"

#include "JsonSupport.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUtf8StringView>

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
    m_queue.clear();
    m_queue.waitForDone();
}

QString PlaybackLogger::getLogContent(int lineCount) const
{
    const QFileInfo info(m_logFilePath);
    if (m_logFilePath.isEmpty() || !info.exists())
        return noLogs;
    if (info.size() > wholeFileLimit)
        return readLastLines(m_logFilePath, lineCount);

    QFile file(m_logFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || !QUtf8StringView(bytes).isValidUtf8())
        return unreadable;
    return QString::fromUtf8(bytes);
}

QString PlaybackLogger::readLastLines(const QString &filePath, int lineCount)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return unopenable;

    qint64 position = file.size();
    QStringList linesNewestFirst;
    QStringList partialNewestFirst; // the pieces of a line whose start is not read yet
    QByteArray carried;
    while (position > 0 && linesNewestFirst.size() < lineCount) {
        const qint64 size = std::min(position, chunkSize);
        position -= size;
        file.seek(position);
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
            linesNewestFirst.append(*it);
    }

    const qsizetype shownCount = std::min<qsizetype>(linesNewestFirst.size(), std::max(lineCount, 0));
    QStringList shown = linesNewestFirst.mid(0, shownCount);
    std::reverse(shown.begin(), shown.end());
    const QString joined = shown.join(QLatin1Char('\n'));
    if (linesNewestFirst.size() < lineCount)
        return joined;
    return QStringLiteral("... (showing last %1 lines) ...\n\n").arg(lineCount) + joined;
}

void PlaybackLogger::clearLogs()
{
    const QString path = m_logFilePath;
    m_queue.start([path] {
        QString ignored;
        JsonDocumentFile::writeAtomically(path, QByteArray(), &ignored);
    });
}
