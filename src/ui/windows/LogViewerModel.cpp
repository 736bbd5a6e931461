#include "LogViewerModel.h"

#include "Console.h"
#include "JsonSupport.h"
#include "PlaybackLogger.h"
#include "UiServices.h"

#include <QDir>
#include <QStandardPaths>

LogViewerModel::LogViewerModel(QObject *parent) : QObject(parent)
{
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
    if (!m_dropRead && read.resultCount() > 0)
        setLogContent(read.result());
    m_dropRead = false;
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
    return QStringLiteral("playback_log_%1.txt").arg(now.toSecsSinceEpoch());
}

QString LogViewerModel::proposedExportName() const { return proposedExportName(QDateTime::currentDateTimeUtc()); }

QUrl LogViewerModel::proposedExportLocation() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(QDir(folder).filePath(proposedExportName()));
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
    setExportError(error);
    return error.isEmpty();
}
