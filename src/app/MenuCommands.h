#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "LaunchTexts.h"
#include "LocalizationManager.h"

// The menu bar's commands: the about item (in the application menu and in the help menu), the
// application menu's Quit item and the language menu. Titles looked up by key follow a language
// change at once; the two language entries are literals translated at launch.
class MenuCommands : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString aboutTitle READ aboutTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString quitTitle READ quitTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString languageTitle READ languageTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString helpTitle READ helpTitle NOTIFY titlesChanged)
    // The help menu's ways to the laboratory screen and the playback-log viewer.
    Q_PROPERTY(QString laboratoryTitle READ laboratoryTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString logViewerTitle READ logViewerTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString simplifiedChineseTitle READ simplifiedChineseTitle CONSTANT)
    Q_PROPERTY(QString englishTitle READ englishTitle CONSTANT)
    Q_PROPERTY(int aboutRequestCount READ aboutRequestCount NOTIFY aboutRequested)

public:
    explicit MenuCommands(QObject *parent = nullptr);

    // The QML element takes its engine's services when it is complete.
    void start(LocalizationManager *localization, LaunchTexts *launchTexts);

    QString aboutTitle() const;
    QString quitTitle() const;
    QString languageTitle() const;
    QString helpTitle() const;
    QString laboratoryTitle() const;
    QString logViewerTitle() const;
    QString simplifiedChineseTitle() const;
    QString englishTitle() const;
    int aboutRequestCount() const { return m_aboutRequests; }

    // The language entries: "zh-Hans" and "en". Choosing the current language rewrites it all the same.
    Q_INVOKABLE void chooseLanguage(const QString &code);
    // Both about items: asks for the about window (again, each time).
    Q_INVOKABLE void requestAbout();
    // The Quit item and its key: the app quits as it does when the main window is closed.
    Q_INVOKABLE void requestQuit();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void titlesChanged();
    void aboutRequested();

private:
    QString lookup(const QString &key) const;

    QPointer<LocalizationManager> m_localization;
    QPointer<LaunchTexts> m_launchTexts;
    int m_aboutRequests = 0;
};
