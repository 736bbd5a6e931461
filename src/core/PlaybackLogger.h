#pragma once

#include <QFuture>
#include <QString>
#include <QThreadPool>

// Owns the playback log "Quavermill/Logs/playback.log" under the application-support folder: hands
// its text to the log viewer (the whole file, or its last lines when it is large) and empties it on
// request. Nothing in the app appends to it.
//
// The log is opened only as a regular file, and however large it or one of its lines grows, only
// a bounded tail of it is read and shown: a line longer than lineCharacterLimit shows its first
// characters and lineCutMark in place of the rest; invalid UTF-8 shows as U+FFFD.
class PlaybackLogger
{
public:
    // Files up to this size are answered whole; larger ones only by their last lines.
    static constexpr qint64 wholeFileLimit = 102399;
    static constexpr qint64 chunkSize = 8192;
    // The tail reader reads no further back from the end than this.
    static constexpr qint64 tailByteLimit = 1024 * 1024;
    static constexpr qsizetype lineCharacterLimit = 4096;
    static inline const QString lineCutMark = QStringLiteral("[…]");

    static PlaybackLogger &shared();

    // Creates the logs folder (a failure is ignored).
    PlaybackLogger();
    // Runs finishRunningWork.
    ~PlaybackLogger();
    // Work that has not started yet is dropped; what is running is waited for. Also for a quit
    // that ends the process without running the destructors.
    void finishRunningWork();

    PlaybackLogger(const PlaybackLogger &) = delete;
    PlaybackLogger &operator=(const PlaybackLogger &) = delete;

    QString logFilePath() const { return m_logFilePath; }

    // The log's text for the viewer, or one of the fixed messages. Runs on the caller's thread.
    QString getLogContent(int lineCount) const;

    // getLogContent on the logger's own worker, after any emptying asked for before it.
    QFuture<QString> readLogContent(int lineCount);

    // Empties the log later on the logger's own worker; returns at once.
    void clearLogs();

    // The last lineCount lines of the file, read backwards in chunks, with a header when lines
    // before them are left out. At most tailByteLimit bytes are read: when they end inside a line,
    // that line shows its last characters after lineCutMark.
    static QString readLastLines(const QString &filePath, int lineCount);

private:
    QString m_logFilePath;
    QThreadPool m_queue; // one thread: reads and emptyings run one after another
};
