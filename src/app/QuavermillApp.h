#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

class DataManager;
class GStreamerAudioPlayerFactory;
class LaunchTexts;
class LocalizationManager;
class MprisService;
class MusicPlayerManager;
class QQmlEngine;
class ThemeManager;
class UiServices;

// The application: it starts the analytics client, owns the objects that live as long as the app
// (the interface language, the player with its audio output and MPRIS service, the theme and the
// music library), each made the first time it is needed and handed the stores it works with, and
// builds the windows on a QML engine.
class QuavermillApp : public QObject
{
    Q_OBJECT
public:
    // Before the application object: the windows render one after another on the GUI thread.
    // The threaded render loop gives every window a render thread and a graphics context of its
    // own, some 12 MB more for each song-information window (bench_song_info_windows). A render
    // loop chosen in QSG_RENDER_LOOP still holds. The choice goes through that variable, which Qt
    // reads once, when it makes the first window; buildScenes then takes the app's own choice
    // out of the environment again, so that the programs the app starts (the file manager,
    // through xdg-open) do not inherit it.
    static void prepareRendering();

    // Starts the analytics client; makes none of the other objects yet.
    explicit QuavermillApp(QObject *parent = nullptr);
    ~QuavermillApp() override;

    LocalizationManager &localizationManager();
    MusicPlayerManager &musicPlayer();
    ThemeManager &themeManager();
    // Made after the stores it reads; restores the music folder and queues the automatic load.
    DataManager &dataManager();

    // The renderer is chosen first (see RendererChoice), before any window of the process. The
    // menus need the language first; the main window then takes the objects in order:
    // language, player, theme, library. Then loads the window, its read-only texts leaving the
    // app's keys to the shortcuts (see ReadOnlyTextKeys). Answers whether it loaded.
    // Closing the main window quits the app through the normal path (the event loop ends and
    // aboutToQuit runs), whatever other windows are still open.
    bool buildScenes(QQmlEngine &engine);

    // The quit of the app's own controls (closing the main window, the Quit item), as SIGTERM's:
    // the event loop ends and aboutToQuit runs. Queued, because the quit closes every window,
    // the one whose event asks for it included.
    static void quitSoon();

    // Brings the main window forward, out of the taskbar where it was minimised: a second launch
    // asks for it.
    void showMainWindow();

private:
    // Once the first window exists: removes QSG_RENDER_LOOP where prepareRendering set it.
    static void keepRenderingChoiceToThisProcess();
    void quitWhenClosed(QWindow &mainWindow);

    std::unique_ptr<GStreamerAudioPlayerFactory> m_audioPlayers;
    std::unique_ptr<MusicPlayerManager> m_musicPlayer;
    std::unique_ptr<MprisService> m_mpris; // after the player: it goes before the player does
    std::unique_ptr<ThemeManager> m_themeManager;
    std::unique_ptr<DataManager> m_dataManager;
    QPointer<QWindow> m_mainWindow;
    UiServices *m_services = nullptr;
    LaunchTexts *m_launchTexts = nullptr;
};
