/*
 * Ties the main view to the engine's shared services once: language and theme changes are relayed
 * as the view's notify signals, a CurrentSongCover feeds the overlay's cover, and the data
 * manager's song list is watched to restore the last song. The visibility flags are plain state
 * with two couplings: the lyrics overlay needs both its flag and the songs tab, and the laboratory
 * forces settings open while closing settings closes it.
 */
#include "MainViewController.h"

#include "AppSettingsManager.h"
#include "CurrentSongCover.h"
#include "DataManager.h"
#include "LastSongRestorer.h"
#include "LocalizationManager.h"
#include "LyricsViewModel.h"
#include "MusicPlayerManager.h"
#include "PlaylistStateManager.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include <QQmlEngine>

MainViewController::MainViewController(QObject *parent) : QObject(parent) {}

MainViewController::~MainViewController() = default;

void MainViewController::componentComplete() { start(UiServices::forEngine(qmlEngine(this))); }

void MainViewController::start(UiServices *services)
{
    // Only the first call with services counts; with null services the controller stays idle and
    // every getter returns empty values.
    if (!services || m_services)
        return;
    m_services = services;
    // A language change retitles the theme menu's items too, so both notifications are sent.
    connect(services->localization, &LocalizationManager::currentLanguageChanged, this, [this] {
        emit languageChanged();
        emit themeItemsChanged();
    });
    connect(services->themeManager, &ThemeManager::currentThemeChanged, this, &MainViewController::themeItemsChanged);

    // Preloaded by the lyrics panel: decoded for its cover's frame.
    m_cover = new CurrentSongCover(services->player, false, 0,
                                   QSizeF(LyricsViewModel::coverSide, LyricsViewModel::coverSide), this);
    connect(m_cover, &CurrentSongCover::sourceChanged, this, &MainViewController::currentCoverSourceChanged);

    // Without a data manager no restore is ever tried and dataManager stays null.
    if (services->dataManager) {
        m_dataManager = services->dataManager;
        // The list present now is not a change; only lists published later are.
        m_seenSongs = m_dataManager->loadedSongs();
        connect(m_dataManager, &DataManager::loadedSongsChanged, this, &MainViewController::handleLoadedSongsChanged);
        emit dataManagerChanged();
    }
    emit languageChanged();
    emit themeItemsChanged();
}

void MainViewController::handleLoadedSongsChanged()
{
    const QList<Song> songs = m_dataManager->loadedSongs();
    // A republished equal list is ignored, so a restore is tried at most once per distinct list.
    if (songs == m_seenSongs)
        return;
    m_seenSongs = songs;
    MusicPlayerManager *player = m_services ? m_services->player : nullptr;
    // Restores only when the list has songs and no song is current, so a song already started is
    // never replaced.
    if (songs.isEmpty() || !player || player->currentSong())
        return;
    LastSongRestorer::restore(m_services->playlistState->playlistState(), m_services->settings->settings(), songs,
                              *player);
}

void MainViewController::setSelectedTab(int tab)
{
    // Tabs outside Songs..Statistics, or the tab already selected, are ignored.
    if (tab < PlayModeTab::Songs || tab > PlayModeTab::Statistics || tab == m_selectedTab)
        return;
    // The overlay depends on the tab, so its signal fires only when the switch really shows or
    // hides it, e.g. leaving Songs with lyrics on.
    const bool overlayWas = lyricsOverlayShown();
    m_selectedTab = tab;
    emit selectedTabChanged();
    if (overlayWas != lyricsOverlayShown())
        emit lyricsOverlayShownChanged();
}

void MainViewController::setShowLyrics(bool show)
{
    if (show == m_showLyrics)
        return;
    const bool overlayWas = lyricsOverlayShown();
    m_showLyrics = show;
    emit showLyricsChanged();
    if (overlayWas != lyricsOverlayShown())
        emit lyricsOverlayShownChanged();
}

void MainViewController::setShowSettings(bool show)
{
    if (show == m_showSettings)
        return;
    m_showSettings = show;
    emit showSettingsChanged();
    // The laboratory is a sheet of the settings screen and goes with it.
    if (!show)
        setShowLaboratory(false);
}

void MainViewController::setShowLaboratory(bool show)
{
    if (show == m_showLaboratory)
        return;
    m_showLaboratory = show;
    emit showLaboratoryChanged();
    // Opening the laboratory opens settings too; the two setters calling each other stop because
    // each returns on an unchanged value.
    if (show)
        setShowSettings(true);
}

void MainViewController::setShowLogViewer(bool show)
{
    if (show == m_showLogViewer)
        return;
    m_showLogViewer = show;
    emit showLogViewerChanged();
}

QUrl MainViewController::currentCoverSource() const { return m_cover ? m_cover->source() : QUrl(); }

QVariantList MainViewController::themeItems() const
{
    QVariantList items;
    if (!m_services)
        return items;
    const AppTheme &current = m_services->themeManager->currentTheme();
    for (const AppTheme &theme : AppTheme::builtInThemes()) {
        // Each item pairs the theme's localized title with whether it equals the current theme.
        items << QVariantMap{{QStringLiteral("title"), m_services->localization->localizedString(theme.localizationKey())},
                             {QStringLiteral("checked"), theme == current}};
    }
    return items;
}

QString MainViewController::themeMenuTitle() const
{
    return m_services ? m_services->localization->localizedString(QStringLiteral("theme")) : QString();
}

QString MainViewController::settingsTitle() const
{
    return m_services ? m_services->localization->localizedString(QStringLiteral("settings")) : QString();
}

void MainViewController::chooseTheme(int index)
{
    const QList<AppTheme> &themes = AppTheme::builtInThemes();
    // The index follows builtInThemes order, the same order as themeItems; an index out of range,
    // or no services, does nothing.
    if (!m_services || index < 0 || index >= themes.size())
        return;
    m_services->themeManager->setTheme(themes.at(index));
}

void MainViewController::openLyrics()
{
    // Without a current song the flag is left alone.
    if (m_services && m_services->player && m_services->player->currentSong())
        setShowLyrics(true);
}
