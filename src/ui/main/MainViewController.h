#pragma once

#include "PlayModeTab.h"
#include "Song.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "DataManager.h"
#include "UiServices.h"

class CurrentSongCover;

// The main view's state and decisions: it makes and owns the library manager, holds the selected
// tab (always the songs tab at launch), the lyrics, settings and log-viewer flags, the theme menu,
// the current song's cover for the lyrics overlay, and restores the last song when the library's
// song list first arrives.
class MainViewController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(DataManager *dataManager READ dataManager NOTIFY dataManagerChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool showLyrics READ showLyrics WRITE setShowLyrics NOTIFY showLyricsChanged)
    Q_PROPERTY(bool lyricsOverlayShown READ lyricsOverlayShown NOTIFY lyricsOverlayShownChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    // The laboratory screen, over the settings screen.
    Q_PROPERTY(bool showLaboratory READ showLaboratory WRITE setShowLaboratory NOTIFY showLaboratoryChanged)
    Q_PROPERTY(bool showLogViewer READ showLogViewer WRITE setShowLogViewer NOTIFY showLogViewerChanged)
    Q_PROPERTY(QUrl currentCoverSource READ currentCoverSource NOTIFY currentCoverSourceChanged)
    Q_PROPERTY(QVariantList themeItems READ themeItems NOTIFY themeItemsChanged)
    Q_PROPERTY(QString themeMenuTitle READ themeMenuTitle NOTIFY languageChanged)
    Q_PROPERTY(QString settingsTitle READ settingsTitle NOTIFY languageChanged)

public:
    explicit MainViewController(QObject *parent = nullptr);
    ~MainViewController() override;

    // Starts on these services; the QML element finds its engine's services by itself.
    void start(UiServices *services);

    DataManager *dataManager() const { return m_dataManager; }

    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    bool showLyrics() const { return m_showLyrics; }
    void setShowLyrics(bool show);
    // The overlay shows only over the songs tab; leaving the tab keeps the flag.
    bool lyricsOverlayShown() const { return m_showLyrics && m_selectedTab == PlayModeTab::Songs; }
    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    bool showLaboratory() const { return m_showLaboratory; }
    void setShowLaboratory(bool show);
    bool showLogViewer() const { return m_showLogViewer; }
    void setShowLogViewer(bool show);

    QUrl currentCoverSource() const;

    // One entry per built-in theme, in order: {title, checked}; exactly the current one is checked.
    QVariantList themeItems() const;
    QString themeMenuTitle() const;
    QString settingsTitle() const;

    // Makes the theme current and saves the choice (also when it is current already).
    Q_INVOKABLE void chooseTheme(int index);
    // The player bar's cover: opens the lyrics only while a song is current.
    Q_INVOKABLE void openLyrics();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void dataManagerChanged();
    void selectedTabChanged();
    void showLyricsChanged();
    void lyricsOverlayShownChanged();
    void showSettingsChanged();
    void showLaboratoryChanged();
    void showLogViewerChanged();
    void currentCoverSourceChanged();
    void themeItemsChanged();
    void languageChanged();

private:
    void handleLoadedSongsChanged();

    QPointer<UiServices> m_services;
    QPointer<DataManager> m_dataManager;
    CurrentSongCover *m_cover = nullptr;
    QList<Song> m_seenSongs;
    int m_selectedTab = PlayModeTab::Songs;
    bool m_showLyrics = false;
    bool m_showSettings = false;
    bool m_showLaboratory = false;
    bool m_showLogViewer = false;
};
