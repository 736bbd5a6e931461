#include "SongInfoWindowManager.h"

#include "AppSettingsManager.h"
#include "LocalizationManager.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

SongInfoWindowManager &SongInfoWindowManager::shared()
{
    static SongInfoWindowManager *manager = [] {
        auto *made = new SongInfoWindowManager(QCoreApplication::instance());
        return made;
    }();
    return *manager;
}

SongInfoWindowManager::SongInfoWindowManager(QObject *parent) : QObject(parent)
{
    // Windows are QML objects of an engine the application destroys after the event loop ends;
    // they go first.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SongInfoWindowManager::releaseAll);
}

SongInfoWindowManager::~SongInfoWindowManager() { releaseAll(); }

QQuickWindow *SongInfoWindowManager::openWindow(QQmlEngine &engine, const Song &song)
{
    UiServices *services = UiServices::forEngine(&engine);
    LocalizationManager &localization =
        services && services->localization ? *services->localization : LocalizationManager::shared();
    AppSettingsManager &settings = services && services->settings ? *services->settings : AppSettingsManager::shared();

    // The window's own theme: the saved choice as it stands now, never told of later choices.
    auto *themeManager = new ThemeManager(settings);

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quavermill/Ui/SongInfoWindow.qml")));
    QObject *object = component.createWithInitialProperties(
        {{QStringLiteral("song"), QVariant::fromValue(song)},
         {QStringLiteral("themeManager"), QVariant::fromValue<QObject *>(themeManager)}});
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        qWarning("song information window: %s", qPrintable(component.errorString()));
        delete object;
        delete themeManager;
        return nullptr;
    }
    // The window owns its theme; the views inside it are deleted before its children are.
    themeManager->setParent(window);

    // The title is looked up once: a later change of language leaves it as it is.
    window->setTitle(localization.localizedString(QStringLiteral("song_info_title")));
    // A title bar with a close button; neither minimised, maximised nor resized.
    window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->resize(windowSize);
    window->setMinimumSize(windowSize);
    window->setMaximumSize(windowSize);
    if (QScreen *screen = window->screen()) {
        QRect frame(QPoint(), windowSize);
        frame.moveCenter(screen->availableGeometry().center());
        window->setPosition(frame.topLeft());
    }
    window->show();
    window->raise();
    window->requestActivate();
    trackWindow(window);
    return window;
}

void SongInfoWindowManager::trackWindow(QQuickWindow *window)
{
    m_windows.append(window);
    // The close signal carries a type Qt keeps private; the string form connects without it.
    connect(window, SIGNAL(closing(QQuickCloseEvent *)), this, SLOT(windowClosing()));
    emit windowsChanged();
}

void SongInfoWindowManager::windowClosing()
{
    if (auto *window = qobject_cast<QQuickWindow *>(sender()))
        forget(window);
}

void SongInfoWindowManager::forget(QQuickWindow *window)
{
    if (m_windows.removeAll(window) == 0)
        return;
    // Released from the event loop, once the close has completed.
    window->deleteLater();
    emit windowsChanged();
}

void SongInfoWindowManager::releaseAll()
{
    const QList<QQuickWindow *> open = std::exchange(m_windows, {});
    qDeleteAll(open);
    if (!open.isEmpty())
        emit windowsChanged();
}
