#pragma once

#include "AppSettingsManager.h"
#include "Clock.h"
#include "FakeAudioPlayer.h"
#include "FavoriteSongsManager.h"
#include "LaunchTexts.h"
#include "LocalizationManager.h"
#include "MusicPlayerManager.h"
#include "NowPlayingCenter.h"
#include "PlaybackLogger.h"
#include "PlaylistStateManager.h"
#include "RemoteCommandCenter.h"
#include "Song.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

#include <QHash>

class DataManager;
class MainViewController;

// Plays any file without sound: each load makes a FakeAudioPlayer whose length is looked up by
// the file's size (the test registers the sizes of the files it made).
class AnyFileAudioFactory final : public AudioPlayerFactory
{
public:
    std::unique_ptr<AudioPlayer> createFromData(const QByteArray &data, const QString &typeHint,
                                                QString *error) override;
    std::unique_ptr<AudioPlayer> createFromFile(const QString &filePath, QString *error) override;

    FakeAudioPlayer *last() const { return players.isEmpty() ? nullptr : players.last().data(); }

    QHash<qint64, double> durationsBySize;
    QList<QPointer<FakeAudioPlayer>> players;

private:
    std::unique_ptr<AudioPlayer> make(qint64 size);
};

// The main window's view loaded offscreen on real stores in the current test folder (make a
// TestEnvironment first), a real statistics database, the real library manager on the folder
// the shared folder access holds, and a fake audio player.
class MainWindowFixture
{
public:
    // language: the interface language at launch.
    explicit MainWindowFixture(const QString &language = QStringLiteral("en"));
    ~MainWindowFixture();

    // Chooses the folder through the shared folder access and waits until it is published;
    // answers whether it was.
    static bool useMusicFolder(const QString &path);

    // Loads the window (1100 x 720) with the main view and waits until it is on screen. A source
    // loads that window instead (the app's own Main.qml, whose module the test links).
    bool load(const QUrl &source = {});
    // Waits until the library has published this many songs and is no longer loading.
    bool waitForLibrary(int songCount);

    QQuickWindow *window() const { return m_window; }
    QObject *find(const QString &objectName) const;
    // The visual item of that name. A missing one fails the running test and answers a stand-in,
    // so the checks after it do not crash.
    QQuickItem *item(const QString &objectName) const;
    // A left click at the centre of the named item.
    void click(const QString &objectName) const;
    // Turns the mouse wheel at a point of the window: 120 per notch, negative scrolls down.
    void wheel(const QPointF &scenePoint, int angleDelta) const;
    // Whether a popup (a menu, a dialog) is open anywhere in the window.
    bool anyPopupOpen() const;
    // Clicks the right and the middle button and turns the wheel both ways at a point above the
    // scrolling view `beneath`; says what of it got through ("a menu opened", "the view beneath
    // scrolled"), or nothing when nothing did.
    QString inputReachingBeneath(const QPointF &scenePoint, QQuickItem *beneath) const;
    MainViewController *controller() const;
    DataManager *dataManager() const;

    // Lets bindings and animations settle, then grabs the window and saves it as a PNG in the
    // test artifacts folder.
    QImage render(const QString &fileName);

    SettableClock clock;
    StatisticsDatabase database;
    StatisticsManager statistics;
    AppSettingsManager settings;
    PlaylistStateManager playlistState;
    FavoriteSongsManager favorites;
    LocalizationManager localization;
    PlaybackLogger logger;
    NowPlayingCenter nowPlaying;
    RemoteCommandCenter remoteCommands;
    AnyFileAudioFactory audio;
    MusicPlayerManager player;
    ThemeManager themeManager;
    LaunchTexts launchTexts;
    UiServices services;

private:
    std::unique_ptr<DataManager> m_library;
    std::unique_ptr<QQmlEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
