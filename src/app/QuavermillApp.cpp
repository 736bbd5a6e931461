#include "QuavermillApp.h"

#include "AnalyticsClient.h"
#include "AppSettingsManager.h"
#include "DataManager.h"
#include "FavoriteSongsManager.h"
#include "LaunchTexts.h"
#include "LocalizationManager.h"
#include "MusicPlayerManager.h"
#include "PlaybackLogger.h"
#include "PlaylistStateManager.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include <QQmlComponent>
#include <QQmlEngine>

QuavermillApp::QuavermillApp(QObject *parent) : QObject(parent)
{
    AnalyticsClient::shared().start(AnalyticsClient::configuredIdentifier());
}

QuavermillApp::~QuavermillApp() = default;

LocalizationManager &QuavermillApp::localizationManager() { return LocalizationManager::shared(); }

MusicPlayerManager &QuavermillApp::musicPlayer()
{
    if (!m_musicPlayer)
        m_musicPlayer = std::make_unique<MusicPlayerManager>();
    return *m_musicPlayer;
}

ThemeManager &QuavermillApp::themeManager()
{
    if (!m_themeManager)
        m_themeManager = std::make_unique<ThemeManager>(AppSettingsManager::shared());
    return *m_themeManager;
}

DataManager &QuavermillApp::dataManager()
{
    if (!m_dataManager)
        m_dataManager = std::make_unique<DataManager>();
    return *m_dataManager;
}

bool QuavermillApp::buildScenes(QQmlEngine &engine)
{
    LocalizationManager &localization = localizationManager();
    m_launchTexts = new LaunchTexts(localization.currentLanguage(), this);

    m_services = new UiServices(this);
    m_services->localization = &localization;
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

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quavermill/App/Main.qml")));
    QObject *window = component.create();
    if (!window) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::JavaScriptOwnership);
    window->setParent(&engine);
    return true;
}
