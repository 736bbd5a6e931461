#pragma once

#include <QString>
#include <QThreadPool>

// Owns the playback log "Quavermill/Logs/playback.log" under the application-support folder: hands
// its text to the log viewer (the whole file, or its last lines when it is large) and empties it on
// request. Nothing in the app appends to it.
class PlaybackLogger
{
public:
    // Files up to this size are answered whole; larger ones only by their last lines.
    static constexpr qint64 wholeFileLimit = 102399;
    static constexpr qint64 chunkSize = 8192;

    static PlaybackLogger &shared();

    // Creates the logs folder (a failure is ignored).
    PlaybackLogger();
    // Emptyings that have not started yet are dropped; one that is running is waited for.
    ~PlaybackLogger();

    PlaybackLogger(const PlaybackLogger &) = delete;
    PlaybackLogger &operator=(const PlaybackLogger &) = delete;

    QString logFilePath() const { return m_logFilePath; }

    // The log's text for the viewer, or one of the fixed messages. Runs on the caller's thread.
    QString getLogContent(int lineCount) const;

    // Empties the log later on the logger's own worker; returns at once.
    void clearLogs();

    // The last lineCount lines of the file, read backwards in chunks, with a header when the file
    // holds at least that many.
    static QString readLastLines(const QString &filePath, int lineCount);

private:
    QString m_logFilePath;
    QThreadPool m_queue; // one thread: emptyings run one after another
};
