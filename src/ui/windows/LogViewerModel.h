#pragma once

#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class UiServices;
class PlaybackLogger;

Q_MOC_INCLUDE("UiServices.h")

// The playback-log viewer: the log's text (the whole file, or its last 1000 lines when it is
// large), the automatic refresh every second, emptying the log and exporting the text shown.
// The view tells it when it is put on and taken off screen. The log is read on the logger's
// worker, one read at a time; the text changes when a read is done.
class LogViewerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(UiServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString logContent READ logContent NOTIFY logContentChanged)
    Q_PROPERTY(bool autoRefresh READ autoRefresh WRITE setAutoRefresh NOTIFY autoRefreshChanged)
    Q_PROPERTY(bool refreshTimerActive READ refreshTimerActive NOTIFY refreshTimerActiveChanged)
    // The last export's failure, empty after a successful one.
    Q_PROPERTY(QString exportError READ exportError NOTIFY exportErrorChanged)
    // While the chosen export file exists: the question whether to replace it; empty otherwise.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY replaceQuestionChanged)
    // The header's texts, translated at launch.
    Q_PROPERTY(QString titleText READ titleText NOTIFY servicesChanged)
    Q_PROPERTY(QString autoRefreshText READ autoRefreshText NOTIFY servicesChanged)
    Q_PROPERTY(QString refreshText READ refreshText NOTIFY servicesChanged)
    Q_PROPERTY(QString clearText READ clearText NOTIFY servicesChanged)
    Q_PROPERTY(QString exportText READ exportText NOTIFY servicesChanged)
    Q_PROPERTY(QString closeText READ closeText NOTIFY servicesChanged)
    // The save dialog's button and the replace question's buttons.
    Q_PROPERTY(QString saveText READ saveText NOTIFY servicesChanged)
    Q_PROPERTY(QString replaceText READ replaceText NOTIFY servicesChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY servicesChanged)

public:
    static constexpr int lineLimit = 1000;
    static constexpr int refreshIntervalMs = 1000;

    explicit LogViewerModel(QObject *parent = nullptr);

    UiServices *services() const { return m_services; }
    void setServices(UiServices *services);
    QString logContent() const { return m_logContent; }
    bool autoRefresh() const { return m_autoRefresh; }
    // The toggle: on starts a fresh timer, off stops it.
    void setAutoRefresh(bool on);
    bool refreshTimerActive() const { return m_refreshTimer.isActive(); }
    QString exportError() const { return m_exportError; }
    QString replaceQuestion() const { return m_replaceQuestion; }

    QString titleText() const;
    QString autoRefreshText() const;
    QString refreshText() const;
    QString clearText() const;
    QString exportText() const;
    QString closeText() const;
    QString saveText() const;
    QString replaceText() const;
    QString cancelText() const;

    // Put on screen: loads the log, and restarts the refresh when the toggle is still on.
    Q_INVOKABLE void shown();
    // Taken off screen: the refresh stops; the toggle keeps its value.
    Q_INVOKABLE void hidden();

    // Starts a read of the log. While one runs, a further request makes one more read once it is
    // done, however often it comes.
    Q_INVOKABLE void loadLog();
    // Asks the logger to empty the file and shows the empty text at once; a read still running
    // is dropped.
    Q_INVOKABLE void clearLog();
    void startAutoRefresh();
    void stopAutoRefresh();

    // The name offered by the save dialog: "playback_log_<whole seconds since 1970>.txt".
    static QString proposedExportName(const QDateTime &now);
    Q_INVOKABLE QString proposedExportName() const;
    // The folder the save dialog opens in: the documents folder, or the home folder when there
    // is none.
    static QString exportFolder(const QString &documentsFolder, const QString &homeFolder);
    Q_INVOKABLE QUrl proposedExportFolder() const;
    // The proposed name in that folder.
    Q_INVOKABLE QUrl proposedExportLocation() const;
    // The file a save dialog's answer names: its URL, or a name typed without a folder taken in
    // the folder the dialog shows. A name without an extension gets ".txt", the only type offered.
    static QString exportTarget(const QUrl &chosen, const QUrl &folder);
    // The save dialog's answer: writes the text shown there, or, when a file of that name exists,
    // first asks through replaceQuestion.
    Q_INVOKABLE void chooseExportTarget(const QUrl &chosen, const QUrl &folder);
    // The answers to replaceQuestion: replace writes the text shown now; cancel leaves the file.
    Q_INVOKABLE bool confirmReplace();
    Q_INVOKABLE void cancelReplace();
    // Writes the text shown as UTF-8 through a temporary file and a rename, replacing any file of
    // that name. A failure is printed and kept in exportError.
    Q_INVOKABLE bool exportLog(const QUrl &location);

signals:
    void servicesChanged();
    void logContentChanged();
    void autoRefreshChanged();
    void refreshTimerActiveChanged();
    void exportErrorChanged();
    void replaceQuestionChanged();
    // A read's text was applied (also when it was the text already shown).
    void logRead();

private:
    PlaybackLogger *logger() const;
    QString launchText(const QString &literal) const;
    void setLogContent(const QString &content);
    void setExportError(const QString &error);
    void setReplaceQuestion(const QString &question);
    void applyRead();

    QPointer<UiServices> m_services;
    QString m_logContent;
    QString m_exportError;
    QString m_replaceQuestion;
    QString m_pendingExport; // the file replaceQuestion asks about
    bool m_autoRefresh = false;
    QTimer m_refreshTimer;
    QFutureWatcher<QString> m_read;
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_dropRead = false;
};
