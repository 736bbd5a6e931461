/*
 * Drives the playback log viewer. loadLog asks the logger for its last lines as a future, and
 * applyRead shows the result. Flags allow one read at a time, fold requests made during a read
 * into one more read, and discard a read that a clear overtook. The timer repeats loadLog only
 * while the viewer is shown with auto refresh on. Exporting resolves the dialog's choice to a
 * path, asks before replacing an existing file, and writes the shown text atomically, reporting
 * any error through exportError.
 */
#include "LogViewerModel.h"

#include "Console.h"
#include "JsonSupport.h"
#include "PlaybackLogger.h"
#include "UiServices.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

LogViewerModel::LogViewerModel(QObject *parent) : QObject(parent)
{
    // The timer repeats until stopped; each timeout calls loadLog, which queues one more read if a
    // read is already running.
    m_refreshTimer.setInterval(refreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &LogViewerModel::loadLog);
    connect(&m_read, &QFutureWatcherBase::finished, this, &LogViewerModel::applyRead);
}

void LogViewerModel::setServices(UiServices *services)
{
    if (m_services == services)
        return;
    m_services = services;
    emit servicesChanged();
}

PlaybackLogger *LogViewerModel::logger() const { return m_services ? m_services->logger : nullptr; }

QString LogViewerModel::launchText(const QString &literal) const
{
    return m_services && m_services->launchTexts ? m_services->launchTexts->text(literal) : literal;
}

QString LogViewerModel::titleText() const { return launchText(QStringLiteral("播放日志")); }
QString LogViewerModel::autoRefreshText() const { return launchText(QStringLiteral("自动刷新")); }
QString LogViewerModel::refreshText() const { return launchText(QStringLiteral("刷新")); }
QString LogViewerModel::clearText() const { return launchText(QStringLiteral("清空")); }
QString LogViewerModel::exportText() const { return launchText(QStringLiteral("导出")); }
QString LogViewerModel::closeText() const { return launchText(QStringLiteral("关闭")); }
QString LogViewerModel::saveText() const { return launchText(QStringLiteral("保存")); }
QString LogViewerModel::replaceText() const { return launchText(QStringLiteral("替换")); }
QString LogViewerModel::cancelText() const { return launchText(QStringLiteral("取消")); }

void LogViewerModel::setLogContent(const QString &content)
{
    if (m_logContent == content)
        return;
    m_logContent = content;
    emit logContentChanged();
}

void LogViewerModel::setExportError(const QString &error)
{
    if (m_exportError == error)
        return;
    m_exportError = error;
    emit exportErrorChanged();
}

void LogViewerModel::setReplaceQuestion(const QString &question)
{
    if (m_replaceQuestion == question)
        return;
    m_replaceQuestion = question;
    emit replaceQuestionChanged();
}

void LogViewerModel::setAutoRefresh(bool on)
{
    if (m_autoRefresh == on)
        return;
    m_autoRefresh = on;
    emit autoRefreshChanged();
    if (on)
        startAutoRefresh();
    else
        stopAutoRefresh();
}

void LogViewerModel::shown()
{
    loadLog();
    // A viewer shown again with the toggle on refreshes again, as the toggle says.
    if (m_autoRefresh)
        startAutoRefresh();
}

void LogViewerModel::hidden() { stopAutoRefresh(); }

void LogViewerModel::loadLog()
{
    PlaybackLogger *log = logger();
    if (!log)
        return;
    // Reads never overlap: any number of requests during a read set m_readAgain, which gives
    // exactly one more read after the current one.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_read.setFuture(log->readLogContent(lineLimit));
}

void LogViewerModel::applyRead()
{
    m_reading = false;
    const QFuture<QString> read = m_read.future();
    // A future that holds no result leaves the shown text as it was.
    if (!m_dropRead && read.resultCount() > 0)
        setLogContent(read.result());
    m_dropRead = false;
    // logRead is emitted for every finished read, whether it was dropped or not.
    emit logRead();
    if (m_readAgain) {
        m_readAgain = false;
        loadLog();
    }
}

void LogViewerModel::clearLog()
{
    if (PlaybackLogger *log = logger())
        log->clearLogs();
    // What a running read finds was there before the emptying.
    m_dropRead = m_reading;
    setLogContent(QString());
}

void LogViewerModel::startAutoRefresh()
{
    // The first reload comes one interval after the start.
    if (m_refreshTimer.isActive())
        return;
    m_refreshTimer.start();
    emit refreshTimerActiveChanged();
}

void LogViewerModel::stopAutoRefresh()
{
    if (!m_refreshTimer.isActive())
        return;
    m_refreshTimer.stop();
    emit refreshTimerActiveChanged();
}

QString LogViewerModel::proposedExportName(const QDateTime &now)
{
    // The name comes from seconds since the epoch, so 1000 seconds gives playback_log_1000.txt.
    return QStringLiteral("playback_log_%1.txt").arg(now.toSecsSinceEpoch());
}

QString LogViewerModel::proposedExportName() const { return proposedExportName(QDateTime::currentDateTimeUtc()); }

QString LogViewerModel::exportFolder(const QString &documentsFolder, const QString &homeFolder)
{
    // The documents folder is used only when it is set and exists as a folder; otherwise the home
    // folder is used.
    return !documentsFolder.isEmpty() && QFileInfo(documentsFolder).isDir() ? documentsFolder : homeFolder;
}

QUrl LogViewerModel::proposedExportFolder() const
{
    return QUrl::fromLocalFile(
        exportFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()));
}

QUrl LogViewerModel::proposedExportLocation() const
{
    return QUrl::fromLocalFile(QDir(proposedExportFolder().toLocalFile()).filePath(proposedExportName()));
}

QString LogViewerModel::exportTarget(const QUrl &chosen, const QUrl &folder)
{
    QString path;
    // A file URL gives its local path; a URL with any other scheme, or with no path, gives an
    // empty target.
    if (chosen.isLocalFile())
        path = chosen.toLocalFile();
    else if (chosen.scheme().isEmpty() && !chosen.path().isEmpty())
        // A typed name comes back as it was typed: it lies in the folder shown, unless absolute.
        path = QDir(folder.toLocalFile()).filePath(chosen.path());
    if (path.isEmpty())
        return {};
    // The path is cleaned so that "a/../log" and "a//log" name the same file for the existence
    // check.
    path = QDir::cleanPath(path);
    // A name without a dot gets ".txt": "log" becomes "log.txt", while "log.csv" and "log." stay
    // as they are.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        path += QStringLiteral(".txt");
    return path;
}

void LogViewerModel::chooseExportTarget(const QUrl &chosen, const QUrl &folder)
{
    const QString target = exportTarget(chosen, folder);
    if (target.isEmpty()) {
        // A choice that gives no target still goes to exportLog, which reports it as not a local
        // file.
        exportLog(chosen);
        return;
    }
    if (QFileInfo(target).exists()) {
        // The target waits in m_pendingExport until confirmReplace or cancelReplace; the non-empty
        // replace question asks the user.
        m_pendingExport = target;
        setReplaceQuestion(launchText(QStringLiteral("“%1”已存在。要替换它吗？")).arg(QFileInfo(target).fileName()));
        return;
    }
    exportLog(QUrl::fromLocalFile(target));
}

bool LogViewerModel::confirmReplace()
{
    // The target is taken and cleared at once, so a second confirmation without a new choice
    // writes nothing and returns false.
    const QString target = std::exchange(m_pendingExport, QString());
    setReplaceQuestion(QString());
    return !target.isEmpty() && exportLog(QUrl::fromLocalFile(target));
}

void LogViewerModel::cancelReplace()
{
    m_pendingExport.clear();
    setReplaceQuestion(QString());
}

bool LogViewerModel::exportLog(const QUrl &location)
{
    QString error;
    if (!location.isLocalFile())
        error = QStringLiteral("not a local file: ") + location.toString();
    else if (JsonDocumentFile::writeAtomically(location.toLocalFile(), m_logContent.toUtf8(), &error))
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("unknown error");

    if (!error.isEmpty())
        Console::printLine(QStringLiteral("Failed to export playback log: ") + error);
    // The error is set on success too, so an empty exportError means the last export worked.
    setExportError(error);
    return error.isEmpty();
}
