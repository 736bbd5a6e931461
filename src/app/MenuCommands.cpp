/*
 * Supplies the menu bar's titles and actions to QML. Key titles go through the localization
 * manager and are announced again by titlesChanged. Literal titles go through the launch texts.
 * Both services come from the engine's UiServices once the element is complete.
 */
#include "MenuCommands.h"

#include "LanguageFollower.h"
#include "LaunchTexts.h"
#include "LocalizationManager.h"
#include "QuavermillApp.h"
#include "UiServices.h"

#include <QQmlEngine>

MenuCommands::MenuCommands(QObject *parent) : QObject(parent) {}

void MenuCommands::start(LocalizationManager *localization, LaunchTexts *launchTexts)
{
    followLanguage(m_localization, localization, this, &MenuCommands::titlesChanged);
    m_launchTexts = launchTexts;
    // Bindings may have read the titles before start, getting keys or untranslated literals, so
    // this signal makes them read again with the services in place.
    emit titlesChanged();
}

void MenuCommands::componentComplete()
{
    // An element whose engine has no UiServices never starts, and keeps showing keys and literals
    // as they are.
    if (UiServices *services = UiServices::forEngine(qmlEngine(this)))
        start(services->localization, services->launchTexts);
}

QString MenuCommands::lookup(const QString &key) const
{
    // Without a localization manager the key itself is the title, for example "quit_app".
    return m_localization ? m_localization->localizedString(key) : key;
}

QString MenuCommands::aboutTitle() const { return lookup(QStringLiteral("about_app")); }

QString MenuCommands::quitTitle() const { return lookup(QStringLiteral("quit_app")); }

QString MenuCommands::languageTitle() const { return lookup(QStringLiteral("language")); }

QString MenuCommands::helpTitle() const { return lookup(QStringLiteral("help_menu")); }

QString MenuCommands::laboratoryTitle() const { return lookup(QStringLiteral("laboratory")); }

QString MenuCommands::logViewerTitle() const
{
    const QString literal = QStringLiteral("播放日志");
    // The literal is also the key into the launch texts, and it is the title as written when there
    // are none.
    return m_launchTexts ? m_launchTexts->text(literal) : literal;
}

QString MenuCommands::simplifiedChineseTitle() const
{
    const QString literal = QStringLiteral("简体中文");
    return m_launchTexts ? m_launchTexts->text(literal) : literal;
}

QString MenuCommands::englishTitle() const
{
    const QString literal = QStringLiteral("English");
    return m_launchTexts ? m_launchTexts->text(literal) : literal;
}

void MenuCommands::chooseLanguage(const QString &code)
{
    if (m_localization)
        m_localization->setLanguage(code);
}

void MenuCommands::requestAbout()
{
    // Counted before the signal, so a handler of aboutRequested already reads the new
    // aboutRequestCount.
    ++m_aboutRequests;
    emit aboutRequested();
}

// Goes through the same queued quit as closing the main window.
void MenuCommands::requestQuit() { QuavermillApp::quitSoon(); }
