/*
 * Puts the application together. The render-loop variable is set before the application object
 * exists and removed again once the first window exists. Analytics starts in the constructor,
 * while the player, theme and library are each made on first access. buildScenes hands all of
 * these to QML through one UiServices, then loads the main window; hiding that window quits the
 * app through a queued quit.
 */
#include "QuavermillApp.h"

#include "AnalyticsClient.h"
#include "AppSettingsManager.h"
#include "DataManager.h"
#include "FavoriteSongsManager.h"
#include "GStreamerAudioPlayer.h"
#include "LaunchTexts.h"
#include "LocalizationManager.h"
#include "MprisService.h"
#include "MusicPlayerManager.h"
#include "NowPlayingCenter.h"
#include "PlaybackLogger.h"
#include "PlaylistStateManager.h"
#include "ReadOnlyTextKeys.h"
#include "RemoteCommandCenter.h"
#include "RendererChoice.h"
#include "SecurityScopeManager.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QWindow>

#include <utility>

namespace {
constexpr const char *renderLoopVariable = "QSG_RENDER_LOOP";
// Set only when prepareRendering put its own value in, so that only that value is removed and a
// user's QSG_RENDER_LOOP stays.
bool renderLoopSetByApp = false;
} // namespace

void QuavermillApp::prepareRendering()
{
    // Unset and empty both count as no choice, and get "basic".
    if (qEnvironmentVariableIsEmpty(renderLoopVariable)) {
        qputenv(renderLoopVariable, "basic");
        renderLoopSetByApp = true;
    }
}

// std::exchange clears the flag, so only the first call after prepareRendering unsets the
// variable; later calls leave the environment alone.
void QuavermillApp::keepRenderingChoiceToThisProcess()
{
    // Qt Quick chose its render loop, once for the process, when it made the first window.
    if (std::exchange(renderLoopSetByApp, false))
        qunsetenv(renderLoopVariable);
}

QuavermillApp::QuavermillApp(QObject *parent) : QObject(parent)
{
    // start refuses a second start, so a second QuavermillApp would keep the identifier the first
    // one gave.
    AnalyticsClient::shared().start(AnalyticsClient::configuredIdentifier());
}

QuavermillApp::~QuavermillApp() = default;

LocalizationManager &QuavermillApp::localizationManager() { return LocalizationManager::shared(); }

MusicPlayerManager &QuavermillApp::musicPlayer()
{
    // The factory, player and MPRIS service are made on the first call only, so later calls
    // neither rebuild them nor register on the bus again.
    if (m_musicPlayer)
        return *m_musicPlayer;
    // Declared before m_musicPlayer, so the factory is destroyed after the player it was handed
    // to.
    m_audioPlayers = std::make_unique<GStreamerAudioPlayerFactory>(GStreamerAudioPlayerFactory::systemOutput);
    // Braced initialisation runs in order: settings, saved queue, statistics (which opens the
    // database), logger.
    m_musicPlayer = std::make_unique<MusicPlayerManager>(MusicPlayerManager::Services{
        *m_audioPlayers,
        AppSettingsManager::shared(),
        PlaylistStateManager::shared(),
        StatisticsManager::shared(),
        PlaybackLogger::shared(),
        NowPlayingCenter::shared(),
        RemoteCommandCenter::shared(),
    });
    // The desktop's media keys and now-playing display reach the player over MPRIS.
    m_mpris = std::make_unique<MprisService>(&NowPlayingCenter::shared(), &RemoteCommandCenter::shared());
    m_mpris->registerOnSessionBus();
    return *m_musicPlayer;
}

ThemeManager &QuavermillApp::themeManager()
{
    // Made once, from the shared settings store.
    if (!m_themeManager)
        m_themeManager = std::make_unique<ThemeManager>(AppSettingsManager::shared());
    return *m_themeManager;
}

DataManager &QuavermillApp::dataManager()
{
    if (!m_dataManager)
        m_dataManager = std::make_unique<DataManager>(SecurityScopeManager::shared());
    return *m_dataManager;
}

void QuavermillApp::quitWhenClosed(QWindow &mainWindow)
{
    // Other windows (song information, about) would keep the app running without a way back to
    // the main window.
    connect(&mainWindow, &QWindow::visibleChanged, this, [](bool visible) {
        // visibleChanged fires both ways; only the change to hidden quits.
        if (!visible)
            quitSoon();
    });
}

void QuavermillApp::quitSoon()
{
    // Queued: the quit runs when the event loop comes back to it, after the handler that asked for
    // it has returned.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

bool QuavermillApp::buildScenes(QQmlEngine &engine)
{
    // Before the LaunchTexts, the services and Main.qml: no window of the process may exist yet.
    RendererChoice::applyToThisProcess();
    LocalizationManager &localization = localizationManager();
    // The launch texts take the language current at this moment; a later language change leaves
    // the literals as they were.
    m_launchTexts = new LaunchTexts(localization.currentLanguage(), this);

    m_services = new UiServices(this);
    m_services->localization = &localization;
    // Calling musicPlayer, themeManager and dataManager here makes those objects now, in the order
    // they are called.
    m_services->player = &musicPlayer();
    m_services->themeManager = &themeManager();
    m_services->settings = &AppSettingsManager::shared();
    m_services->playlistState = &PlaylistStateManager::shared();
    m_services->favorites = &FavoriteSongsManager::shared();
    m_services->launchTexts = m_launchTexts;
    m_services->statisticsDatabase = &StatisticsDatabase::shared();
    m_services->statistics = &StatisticsManager::shared();
    m_services->logger = &PlaybackLogger::shared();
    m_services->dataManager = &dataManager();
    UiServices::install(engine, m_services);
    // The app's keys act in every window, over a read-only text that has the focus too.
    QCoreApplication::instance()->installEventFilter(new ReadOnlyTextKeys(this));

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quavermill/App/Main.qml")));
    QObject *window = component.create();
    if (!window) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    // Only once the window exists, since Qt reads the variable when it makes the first window.
    keepRenderingChoiceToThisProcess();
    // The window belongs to the engine, its parent, and goes when the engine goes.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::JavaScriptOwnership);
    window->setParent(&engine);
    // Null when Main.qml's root is not a QWindow; then closing it does not quit, and
    // showMainWindow does nothing.
    m_mainWindow = qobject_cast<QWindow *>(window);
    if (m_mainWindow)
        quitWhenClosed(*m_mainWindow);
    return true;
}

void QuavermillApp::showMainWindow()
{
    if (!m_mainWindow)
        return;
    // show alone would leave a minimised window minimised; showNormal restores it.
    if (m_mainWindow->windowStates() & Qt::WindowMinimized)
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->requestActivate();
}
