// The main window offscreen on real stores, the real library manager scanning real audio files
// and a fake audio player: the songs tab's states, the click on a row, the restore of the last
// song, the player bar, the volume popover and the tab bar. Renders PNGs for people to look at.
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "DataManager.h"
#include "MainViewController.h"
#include "MainWindowFixture.h"
#include "Paths.h"
#include "PlayerControlModel.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QtTest>

namespace {

// One generated audio file: the name it gets inside the music folder, the tags written into it,
// its length in seconds, and a cover colour.
struct FixtureSong
{
    QString file;
    QString title;
    QString artist;
    QString album;
    // The length given to the fake player. It is stored under the file's size, not its name, so
    // the same number comes back as the song's duration. For example, 187.4 shows as "3:07" in the
    // bar.
    double seconds;
    QColor cover; // invalid: no picture
};

// Built once on first call. Four songs in four formats: mp3, flac, ogg and m4a. One song has no
// picture and one has CJK tags. Two songs share an artist and album. Tests use an index into this
// list to build paths through songPath.
const QList<FixtureSong> &fixtureSongs()
{
    static const QList<FixtureSong> songs = {
        {QStringLiteral("01 blue.mp3"), QStringLiteral("Blue Morning"), QStringLiteral("Ana Lima"),
         QStringLiteral("Coastline"), 187.4, QColor(40, 90, 200)},
        {QStringLiteral("02 night.flac"), QStringLiteral("Night Drive"), QStringLiteral("The Vectors"),
         QStringLiteral("Neon City"), 245.0, QColor(200, 60, 120)},
        {QStringLiteral("03 sunny.ogg"), QStringLiteral("晴天"), QStringLiteral("周杰伦"), QStringLiteral("叶惠美"), 269.0,
         QColor()},
        {QStringLiteral("04 quiet.m4a"), QStringLiteral("Quiet Hours"), QStringLiteral("Ana Lima"),
         QStringLiteral("Coastline"), 63.0, QColor(30, 160, 90)},
    };
    return songs;
}

// Returns an empty array when the file can't be opened, so a file that was never written compares
// equal to empty rather than failing here.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps only the restore log lines, in the order they were printed, so other console output can't
// change the comparisons.
QStringList restoreLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("[Restore] ")))
            out << line;
    return out;
}

} // namespace

// Qt Test runs the private slots in declaration order. It calls initTestCase once, and init and
// cleanup around every test function, including each data row.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Writes the four audio files once for the whole run. A failure here stops every test from
    // running.
    void initTestCase();
    void init();
    void cleanup();

    // The tests that choose the shared music folder run in this order.
    void noFolderShowsMessageAndEmptyPlayerBar();
    void emptyFolderShowsMessage();
    void libraryListsSongs();

    void clickRule();
    void restoreChoosesSongAndPosition_data();
    void restoreChoosesSongAndPosition();
    void restoreComesBackWhereThePlayerWasLeft_data();
    void restoreComesBackWhereThePlayerWasLeft();
    void restorePrintsItsSteps();
    void restoreSkipsWhenNothingMatches();
    void restoreRunsOnce();
    void playerBarFollowsThePlayer();
    void volumePopover();
    void tabBarSwitchesAndKeepsLyricsFlag();
    void themesAndLanguages();

private:
    // Returns nullptr when the window fails to load, so each caller checks the result with QVERIFY
    // before using it.
    std::unique_ptr<MainWindowFixture> openWindow(const QString &language = QStringLiteral("en"));
    // The absolute path of fixture song index. This is the same form the tests write into the
    // saved queue and last-played path, so restore can match it against scanned songs.
    QString songPath(int index) const { return m_music.path() + QLatin1Char('/') + fixtureSongs().at(index).file; }

    // Created once in initTestCase and kept for the whole run. m_environment, below it, is made
    // fresh in init and dropped in cleanup.
    std::unique_ptr<TestEnvironment> m_base;
    std::unique_ptr<TestEnvironment> m_environment;
    // Holds the generated songs. QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_music;
    // Nothing is ever written here, so a scan of it finds no songs.
    QTemporaryDir m_emptyFolder;
    // File size in bytes mapped to the song's seconds, filled in initTestCase. Each window copies
    // it into its fake audio player.
    QHash<qint64, double> m_durations;
};

void MainWindowTest::initTestCase()
{
    // Made before any file is written, and outlives every per-test environment.
    m_base = std::make_unique<TestEnvironment>();
    for (const FixtureSong &song : fixtureSongs()) {
        AudioFixtures::Tags tags;
        tags.title = song.title;
        tags.artist = song.artist;
        tags.album = song.album;
        tags.track = QStringLiteral("1");
        // Only songs with a valid colour get an embedded picture. The third fixture song stays
        // without a cover.
        if (song.cover.isValid())
            tags.picture = AudioFixtures::jpegImage(song.cover, 64);
        const QString path = m_music.path() + QLatin1Char('/') + song.file;
        QString error;
        QVERIFY2(AudioFixtures::makeAudio(path, tags, song.seconds, &error), qPrintable(error));
        // The size is read after the file is written, so the key is the real size on disk that the
        // fake player will see.
        m_durations.insert(QFileInfo(path).size(), song.seconds);
    }
}

void MainWindowTest::init()
{
    // A new environment for each test, made before the folder is chosen below, so the choice lands
    // in this test's environment.
    m_environment = std::make_unique<TestEnvironment>();
    // Clears any saved language so each window starts from the language openWindow passes, "en"
    // unless a test asks otherwise.
    UserDefaults::remove(QStringLiteral("AppLanguage"));
    // The first test runs before any folder is chosen; the second on an empty one; the rest on music.
    const QByteArray test = QTest::currentTestFunction();
    if (test == "emptyFolderShowsMessage")
        QVERIFY(MainWindowFixture::useMusicFolder(m_emptyFolder.path()));
    else if (test != "noFolderShowsMessageAndEmptyPlayerBar")
        QVERIFY(MainWindowFixture::useMusicFolder(m_music.path()));
}

// Also called directly by restoreSkipsWhenNothingMatches, together with init, to start a second
// fresh environment within one test.
void MainWindowTest::cleanup() { m_environment.reset(); }

std::unique_ptr<MainWindowFixture> MainWindowTest::openWindow(const QString &language)
{
    // Durations are set before load because the fake players created while restoring must already
    // know each song's length.
    auto fixture = std::make_unique<MainWindowFixture>(language);
    fixture->audio.durationsBySize = m_durations;
    if (!fixture->load())
        return nullptr;
    return fixture;
}

void MainWindowTest::noFolderShowsMessageAndEmptyPlayerBar()
{
    auto window = openWindow();
    QVERIFY(window);
    // init skipped choosing a folder for this test, so the data manager starts without one.
    QVERIFY(!window->dataManager()->hasMusicFolder());
    // Waits because the message can appear only after the window's first updates have been
    // processed.
    QTRY_VERIFY(window->item(QStringLiteral("libraryMessage"))->isVisible());
    QCOMPARE(window->item(QStringLiteral("messageTitle"))->property("text").toString(),
             QStringLiteral("No Music Folder Selected"));
    QVERIFY(!window->item(QStringLiteral("songsView"))->isVisible());

    // The bar without a song: the literal alone, everything but play mode and volume disabled.
    QVERIFY(window->item(QStringLiteral("noSongText"))->isVisible());
    QCOMPARE(window->item(QStringLiteral("noSongText"))->property("text").toString(),
             QStringLiteral("No Music Selected"));
    QVERIFY(!window->item(QStringLiteral("songTitle"))->isVisible());
    // Each name is passed as the failure message, so a failing check says which control is wrong.
    for (const char *name : {"heartButton", "previousButton", "playPauseButton", "nextButton", "progressSlider"})
        QVERIFY2(!window->item(QLatin1String(name))->isEnabled(), name);
    QVERIFY(window->item(QStringLiteral("playModeButton"))->isEnabled());
    QVERIFY(window->item(QStringLiteral("volumeButton"))->isEnabled());
    QVERIFY(!window->item(QStringLiteral("playCircle"))->isVisible());
    QCOMPARE(window->item(QStringLiteral("elapsedTime"))->property("text").toString(), QStringLiteral("0:00"));
    QCOMPARE(window->item(QStringLiteral("totalTime"))->property("text").toString(), QStringLiteral("0:00"));
    QCOMPARE(window->item(QStringLiteral("playPauseIcon"))->property("name").toString(), QStringLiteral("play.fill"));
    QCOMPARE(window->item(QStringLiteral("heartButton"))->property("name").toString(), QStringLiteral("heart"));

    // Clicking the cover without a song opens nothing.
    window->click(QStringLiteral("playerCover"));
    QVERIFY(!window->controller()->showLyrics());
    // Writes an image for people to look at; nothing compares it.
    window->render(QStringLiteral("main-no-folder.png"));
}

void MainWindowTest::emptyFolderShowsMessage()
{
    auto window = openWindow();
    QVERIFY(window);
    // Waits up to 20 s for the scan of the empty folder to finish, longer than the default QTRY
    // wait of 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(window->item(QStringLiteral("messageTitle"))->property("text").toString()
                                 == QStringLiteral("No Songs Found"),
                             20000);
    QVERIFY(window->item(QStringLiteral("libraryMessage"))->isVisible());
    QCOMPARE(window->item(QStringLiteral("messageText"))->property("text").toString(),
             QStringLiteral("The chosen folder holds no supported audio files."));
    // An empty library never restores.
    QVERIFY(!window->player.currentSong());
    window->render(QStringLiteral("main-empty-folder.png"));
}

void MainWindowTest::libraryListsSongs()
{
    auto window = openWindow();
    QVERIFY(window);
    // Waits until four songs are loaded, one for each fixture file.
    QVERIFY(window->waitForLibrary(4));
    QTRY_VERIFY(window->item(QStringLiteral("songsView"))->isVisible());
    QVERIFY(!window->item(QStringLiteral("libraryMessage"))->isVisible());
    // Waits for the last row, so all four rows exist before their titles are read.
    QTRY_VERIFY(window->find(QStringLiteral("songRow_3")));
    QStringList titles;
    // Rows are read by position, and only the count and the CJK title are checked. The test
    // assumes no particular sort order.
    for (int row = 0; row < 4; ++row)
        titles << window->item(QStringLiteral("songRow_%1").arg(row))->property("title").toString();
    QCOMPARE(titles.size(), 4);
    QVERIFY(titles.contains(QStringLiteral("晴天")));
    window->render(QStringLiteral("main-library.png"));
}

void MainWindowTest::clickRule()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    // Snapshot of the scanned list. Later checks compare the player's queue against it.
    const QList<Song> library = window->dataManager()->loadedSongs();
    QTRY_VERIFY(window->find(QStringLiteral("songRow_1")));

    // A row while nothing plays: the row's list becomes the queue and the song plays.
    window->click(QStringLiteral("songRow_1"));
    QVERIFY(window->player.isPlaying());
    QCOMPARE(window->player.currentPlaylist(), library);
    QCOMPARE(window->player.currentIndex(), 1);
    QCOMPARE(window->player.currentSong()->id(), library.at(1).id());
    QTRY_VERIFY(window->item(QStringLiteral("songRow_1"))->property("isCurrent").toBool());
    QVERIFY(!window->item(QStringLiteral("songRow_0"))->property("isCurrent").toBool());
    // The click has already written the settings file, so the saved path can be read back straight
    // away. The decode result is dereferenced without a check.
    const AppSettings saved = *AppSettings::decode(fileBytes(window->settings.settingsFilePath()), nullptr);
    QCOMPARE(saved.lastPlayedSongPath, library.at(1).filePath());
    // The queue document must hold all four scanned songs, with the clicked row's index.
    const PlaylistState queue = *PlaylistState::decode(fileBytes(window->playlistState.playlistStateFilePath()), nullptr);
    QCOMPARE(queue.currentIndex, 1);
    QCOMPARE(queue.songPaths.size(), 4);
    window->render(QStringLiteral("main-playing.png"));

    // The current row pauses and resumes, leaving the queue alone.
    window->audio.last()->position = 12.5;
    window->player.updateProgress();
    // The count of fake players lets the resume check prove no new player was created for the same
    // song.
    const int players = window->audio.players.size();
    window->click(QStringLiteral("songRow_1"));
    QVERIFY(!window->player.isPlaying());
    QCOMPARE(window->player.currentPlaylist(), library);
    QCOMPARE(AppSettings::decode(fileBytes(window->settings.settingsFilePath()), nullptr)->lastPlayedPosition, 12.5);
    window->click(QStringLiteral("songRow_1"));
    QVERIFY(window->player.isPlaying());
    QCOMPARE(window->audio.players.size(), players);

    // Another row while playing: the old song stops, the queue is rebuilt, the new song plays.
    QPointer<FakeAudioPlayer> previous = window->audio.last();
    QVERIFY(previous->playing);
    window->click(QStringLiteral("songRow_3"));
    // Stopped, then let go of for the new song's player.
    QVERIFY(previous.isNull() || !previous->playing);
    QCOMPARE(window->player.currentIndex(), 3);
    QCOMPARE(window->player.currentSong()->id(), library.at(3).id());
    QCOMPARE(window->player.currentPlaylist(), library);
    QVERIFY(window->player.isPlaying());
}

// Each row seeds the saved queue and last-played path, then checks the size of the rebuilt queue,
// which song is current, and its starting time. The last-played position is always 42.5.
void MainWindowTest::restoreChoosesSongAndPosition_data()
{
    // Saved queue as indexes into the fixture songs (-1: a file no longer in the library).
    QTest::addColumn<QList<int>>("savedSongs");
    QTest::addColumn<int>("savedIndex");
    QTest::addColumn<int>("lastPlayed"); // -1: none
    QTest::addColumn<int>("restoredCount");
    QTest::addColumn<int>("expectedSong");
    QTest::addColumn<double>("expectedPosition");

    // The last path, song 2, is in the queue, so it wins over saved index 0, and its position 42.5
    // is restored.
    QTest::newRow("found by last path") << QList<int>{0, 1, 2} << 0 << 2 << 3 << 2 << 42.5;
    // The missing first entry is dropped, leaving 3. Saved index 2 pointed at song 1, which now
    // sits at index 1. With no last path the start is 0.
    QTest::newRow("saved index names the saved path") << QList<int>{-1, 0, 1, 2} << 2 << -1 << 3 << 1 << 0.0;
    // Song 3 is not in the queue {0, 1}, so the saved index 1 picks song 1. The position is not
    // used.
    QTest::newRow("last path outside the queue") << QList<int>{0, 1} << 1 << 3 << 2 << 1 << 0.0;
    // Index 7 in a queue of 3 clamps to the last entry, song 2. Index -1 in the next row clamps to
    // song 0.
    QTest::newRow("index beyond the queue clamps") << QList<int>{0, 1, 2} << 7 << -1 << 3 << 2 << 0.0;
    QTest::newRow("negative index clamps") << QList<int>{0, 1, 2} << -1 << -1 << 3 << 0 << 0.0;
    // The gone third entry leaves 2 songs. Saved index 2 clamps to 1, which is song 1.
    QTest::newRow("saved path gone, index clamps") << QList<int>{0, 1, -1} << 2 << -1 << 2 << 1 << 0.0;
    // Duplicates are kept, so 3 entries remain. Last path song 0 is found and gets 42.5.
    QTest::newRow("path saved twice gives two entries") << QList<int>{1, 1, 0} << 0 << 0 << 3 << 0 << 42.5;
}

void MainWindowTest::restoreChoosesSongAndPosition()
{
    QFETCH(QList<int>, savedSongs);
    QFETCH(int, savedIndex);
    QFETCH(int, lastPlayed);
    QFETCH(int, restoredCount);
    QFETCH(int, expectedSong);
    QFETCH(double, expectedPosition);

    // The fixture is built directly, not through openWindow, so the stores can be seeded before
    // load runs the restore.
    auto window = std::make_unique<MainWindowFixture>();
    window->audio.durationsBySize = m_durations;
    PlaylistState state;
    for (int song : savedSongs)
        state.songPaths << (song < 0 ? m_music.path() + QStringLiteral("/gone.mp3") : songPath(song));
    state.currentIndex = savedIndex;
    window->playlistState.setPlaylistState(state);
    window->settings.setLastPlayedSongPath(lastPlayed < 0 ? std::nullopt : std::optional<QString>(songPath(lastPlayed)));
    window->settings.setLastPlayedPosition(42.5);
    QVERIFY(window->load());
    QVERIFY(window->waitForLibrary(4));

    // Restore runs after the library scan, so the test waits for a current song to appear.
    QTRY_VERIFY(window->player.currentSong());
    QCOMPARE(window->player.currentPlaylist().size(), restoredCount);
    QCOMPARE(window->player.currentSong()->filePath(), songPath(expectedSong));
    // The player's index must point at the same song it reports as current.
    QCOMPARE(window->player.currentPlaylist().at(window->player.currentIndex()).filePath(), songPath(expectedSong));
    QCOMPARE(window->player.currentTime(), expectedPosition);
    // A restored song is loaded into an audio player but left paused.
    QVERIFY(!window->player.isPlaying());
    QVERIFY(window->player.hasAudioPlayer());
}

// Each step list runs against the second row's song after a click has started it. A final relaunch
// then checks where the song comes back.
void MainWindowTest::restoreComesBackWhereThePlayerWasLeft_data()
{
    // What the user does after starting the second song from the list, then quits: "at N" is the
    // sound reaching N s (read by the progress timer), "seek N" the slider or MPRIS SetPosition,
    // "stop" the remote Stop, "relaunch" a quit and a launch in between.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("expectedPosition");

    // Splits a row's text on ", " into separate steps.
    const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1String(", ")); };
    QTest::newRow("paused at 30") << steps("at 30, pause") << 30.0;
    QTest::newRow("paused at 30, seeked to 50 while paused") << steps("at 30, pause, seek 50") << 50.0;
    // Expected 0: seeking and playing on while playing are never stored, so only pause, stop or a
    // seek while paused leave a position behind.
    QTest::newRow("seeked to 50 while playing") << steps("seek 50, at 55") << 0.0;
    QTest::newRow("seeked to 50 while playing, then paused") << steps("seek 50, pause") << 50.0;
    QTest::newRow("seeked while paused, then played on") << steps("at 30, pause, seek 50, play, at 60") << 50.0;
    // 999 s is clamped to the song's length. 245 is the length given to Night Drive.
    QTest::newRow("seeked past the end while paused") << steps("at 30, pause, seek 999") << 245.0;
    QTest::newRow("stopped from outside, then seeked") << steps("at 30, stop, seek 50") << 50.0;
    QTest::newRow("restored and left") << steps("at 30, pause, relaunch") << 30.0;
    QTest::newRow("restored, seeked while paused") << steps("at 30, pause, relaunch, seek 70") << 70.0;
    QTest::newRow("restored, played on and paused") << steps("at 30, pause, relaunch, play, at 80, pause") << 80.0;
}

void MainWindowTest::restoreComesBackWhereThePlayerWasLeft()
{
    QFETCH(QStringList, steps);
    QFETCH(double, expectedPosition);

    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    QTRY_VERIFY(window->find(QStringLiteral("songRow_1")));
    const Song song = window->dataManager()->loadedSongs().at(1);
    window->click(QStringLiteral("songRow_1"));
    QVERIFY(window->player.isPlaying());
    // Destroys the old window before opening a new one, so only one window exists at a time.
    // Returns false if loading or the scan fails.
    const auto relaunch = [&] {
        window.reset();
        window = openWindow();
        return window && window->waitForLibrary(4);
    };
    for (const QString &step : std::as_const(steps)) {
        // The number after the first space. For "pause", "play", "stop" and "relaunch" this is
        // empty and reads as 0, which those steps ignore.
        const double seconds = step.section(QLatin1Char(' '), 1).toDouble();
        if (step.startsWith(QLatin1String("at "))) {
            QVERIFY(window->audio.last());
            // Moves the fake sound and then lets the player read it, as the progress timer would.
            window->audio.last()->position = seconds;
            window->player.updateProgress();
        } else if (step == QLatin1String("pause")) {
            window->player.pause();
        } else if (step == QLatin1String("play")) {
            window->player.resume();
        } else if (step.startsWith(QLatin1String("seek "))) {
            window->player.seek(seconds);
        } else if (step == QLatin1String("stop")) {
            window->player.stopAndRewind();
        } else {
            QVERIFY(relaunch());
            QTRY_VERIFY(window->player.currentSong());
        }
    }
    // Every row ends with a relaunch, and what it restores is checked below.
    QVERIFY(relaunch());
    QTRY_VERIFY(window->player.currentSong());
    QCOMPARE(window->player.currentSong()->filePath(), song.filePath());
    QCOMPARE(window->player.currentTime(), expectedPosition);
    QVERIFY(!window->player.isPlaying());
    QVERIFY(window->player.hasAudioPlayer());
}

// Writes both stores to disk before load and keeps their bytes, to prove that restoring writes
// nothing back.
void MainWindowTest::restorePrintsItsSteps()
{
    auto window = std::make_unique<MainWindowFixture>();
    window->audio.durationsBySize = m_durations;
    PlaylistState state;
    state.songPaths = {songPath(0), songPath(1), songPath(2), songPath(3)};
    state.currentIndex = 0;
    window->playlistState.setPlaylistState(state);
    window->playlistState.savePlaylistState();
    window->settings.setLastPlayedSongPath(songPath(1));
    window->settings.setLastPlayedPosition(12.5);
    window->settings.saveSettings();
    const QByteArray settingsBefore = fileBytes(window->settings.settingsFilePath());
    const QByteArray queueBefore = fileBytes(window->playlistState.playlistStateFilePath());

    // Capture starts before load so the restore lines printed during startup are caught.
    ConsoleCapture console;
    QVERIFY(window->load());
    QVERIFY(window->waitForLibrary(4));
    QTRY_VERIFY(window->player.currentSong());
    // Worked trace: 4 saved paths, of which only the first three are printed. 4 songs are scanned
    // and all 4 match. The last path, songPath(1), is found at index 1 and gets position 12.5, and
    // Night Drive is current.
    const QStringList expected = {
        QStringLiteral("[Restore] Starting restoreLastPlayedSong..."),
        QStringLiteral("[Restore] Saved playlist paths count: 4"),
        QStringLiteral("[Restore] First few paths: [\"") + songPath(0) + QStringLiteral("\", \"") + songPath(1)
            + QStringLiteral("\", \"") + songPath(2) + QStringLiteral("\"]"),
        QStringLiteral("[Restore] Available songs count: 4"),
        QStringLiteral("[Restore] Matched songs count: 4"),
        QStringLiteral("[Restore] Found song by lastPlayedSongPath at index: 1"),
        QStringLiteral("[Restore] Final index: 1, saved position: 12.5"),
        QStringLiteral("[Restore] Restored playlist with 4 songs, current: Night Drive at position 12.5"),
    };
    QCOMPARE(restoreLines(console.lines()), expected);

    // Loaded paused; nothing saved, no session opened; the bar shows the song and its place.
    QVERIFY(!window->player.isPlaying());
    QCOMPARE(window->player.currentTime(), 12.5);
    QCOMPARE(fileBytes(window->settings.settingsFilePath()), settingsBefore);
    QCOMPARE(fileBytes(window->playlistState.playlistStateFilePath()), queueBefore);
    QTRY_COMPARE(window->item(QStringLiteral("songTitle"))->property("text").toString(),
                 QStringLiteral("Night Drive"));
    // Index 1 is shown one-based, as "2/4". In the next check, 12.5 s shows as "0:12", dropping
    // the fraction.
    QCOMPARE(window->item(QStringLiteral("queuePosition"))->property("text").toString(), QStringLiteral("2/4"));
    QCOMPARE(window->item(QStringLiteral("elapsedTime"))->property("text").toString(), QStringLiteral("0:12"));
    window->render(QStringLiteral("main-restored.png"));

    // Its row is current and paused; a click resumes from the saved position.
    const QList<Song> library = window->dataManager()->loadedSongs();
    // The song's row in the scanned list need not equal its queue index, so the row is found by
    // comparing songs.
    const int row = library.indexOf(*window->player.currentSong());
    QVERIFY(row >= 0);
    QTRY_VERIFY(window->find(QStringLiteral("songRow_%1").arg(row)));
    QTRY_VERIFY(window->item(QStringLiteral("songRow_%1").arg(row))->property("isCurrent").toBool());
    window->click(QStringLiteral("songRow_%1").arg(row));
    QVERIFY(window->player.isPlaying());
    // Resuming hands the saved 12.5 s to the fake player rather than starting from 0.
    QCOMPARE(window->audio.last()->position, 12.5);
}

void MainWindowTest::restoreSkipsWhenNothingMatches()
{
    {
        // First part: a fresh environment with no saved queue. Restore stops after reporting zero
        // saved paths.
        ConsoleCapture console;
        auto window = openWindow();
        QVERIFY(window);
        QVERIFY(window->waitForLibrary(4));
        QCOMPARE(restoreLines(console.lines()),
                 (QStringList{QStringLiteral("[Restore] Starting restoreLastPlayedSong..."),
                              QStringLiteral("[Restore] Saved playlist paths count: 0"),
                              QStringLiteral("[Restore] No saved playlist paths, skipping restore")}));
        QVERIFY(!window->player.currentSong());
    }
    // init reads the current test's name, which is this one, so it chooses the music folder again
    // for the second part.
    cleanup();
    init();
    auto window = std::make_unique<MainWindowFixture>();
    PlaylistState state;
    // Two paths outside the music folder, so no scanned song can match them.
    state.songPaths = {QStringLiteral("/nowhere/a.mp3"), QStringLiteral("/nowhere/b.mp3")};
    window->playlistState.setPlaylistState(state);
    ConsoleCapture console;
    QVERIFY(window->load());
    QVERIFY(window->waitForLibrary(4));
    const QStringList lines = restoreLines(console.lines());
    // QList::value returns an empty string for an index out of range, so a log shorter than two
    // lines fails the comparison instead of crashing.
    QCOMPARE(lines.value(lines.size() - 2), QStringLiteral("[Restore] Matched songs count: 0"));
    QCOMPARE(lines.value(lines.size() - 1), QStringLiteral("[Restore] No songs matched, skipping restore"));
    QVERIFY(!window->player.currentSong());
    QVERIFY(window->item(QStringLiteral("noSongText"))->isVisible());
}

// The saved queue holds two songs, with no last-played path and no index set. A full restore
// prints eight lines.
void MainWindowTest::restoreRunsOnce()
{
    auto window = std::make_unique<MainWindowFixture>();
    window->audio.durationsBySize = m_durations;
    PlaylistState state;
    state.songPaths = {songPath(0), songPath(1)};
    window->playlistState.setPlaylistState(state);
    ConsoleCapture console;
    QVERIFY(window->load());
    QVERIFY(window->waitForLibrary(4));
    QTRY_VERIFY(window->player.currentSong());
    const Song restored = *window->player.currentSong();
    const int linesAfterRestore = restoreLines(console.lines()).size();
    QCOMPARE(linesAfterRestore, 8);

    // A later list (a rescan with new ids) finds a current song and does not restore again.
    QList<Song> reloaded;
    for (const Song &song : window->dataManager()->loadedSongs())
        reloaded << Song(song.title(), song.artist(), song.album(), song.trackNumber(), song.year(), song.genre(),
                         song.duration(), song.filePath(), song.coverImagePath());
    window->dataManager()->updateLibrary(reloaded);
    // Lets any queued reaction to the new list run before the log is counted again.
    QCoreApplication::processEvents();
    QCOMPARE(restoreLines(console.lines()).size(), linesAfterRestore);
    // The current song is unchanged after the second list arrives.
    QCOMPARE(*window->player.currentSong(), restored);
}

void MainWindowTest::playerBarFollowsThePlayer()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    const QList<Song> library = window->dataManager()->loadedSongs();
    // Finds Blue Morning's row by title, because the scan order is not assumed. The song must be
    // present for the dereference.
    const int blue = library.indexOf(*std::find_if(library.begin(), library.end(),
                                                   [](const Song &s) {
                                                       return s.title() == QStringLiteral("Blue Morning");
                                                   }));
    QTRY_VERIFY(window->find(QStringLiteral("songRow_%1").arg(blue)));
    window->click(QStringLiteral("songRow_%1").arg(blue));

    QCOMPARE(window->item(QStringLiteral("songTitle"))->property("text").toString(), QStringLiteral("Blue Morning"));
    QCOMPARE(window->item(QStringLiteral("songArtist"))->property("text").toString(), QStringLiteral("Ana Lima"));
    QCOMPARE(window->item(QStringLiteral("queuePosition"))->property("text").toString(),
             QStringLiteral("%1/4").arg(blue + 1));
    // 187.4 s shows as "3:07": 187 s is 3 min 7 s, and the fraction is dropped.
    QCOMPARE(window->item(QStringLiteral("totalTime"))->property("text").toString(), QStringLiteral("3:07"));
    QCOMPARE(window->item(QStringLiteral("playPauseIcon"))->property("name").toString(), QStringLiteral("pause.fill"));
    QVERIFY(window->item(QStringLiteral("playCircle"))->isVisible());
    for (const char *name : {"heartButton", "previousButton", "playPauseButton", "nextButton", "progressSlider"})
        QVERIFY2(window->item(QLatin1String(name))->isEnabled(), name);

    // The heart writes the favourites store.
    window->click(QStringLiteral("heartButton"));
    QVERIFY(window->favorites.isFavorite(library.at(blue).filePath()));
    QCOMPARE(window->item(QStringLiteral("heartButton"))->property("name").toString(), QStringLiteral("heart.fill"));
    // Accepts either the title or the file name in the favourites file, so the check does not
    // depend on which of the two the store writes.
    QVERIFY(fileBytes(window->favorites.favoritesFilePath()).contains("Blue Morning") ||
            fileBytes(window->favorites.favoritesFilePath()).contains("01 blue.mp3"));
    window->click(QStringLiteral("heartButton"));
    QVERIFY(!window->favorites.isFavorite(library.at(blue).filePath()));
    QCOMPARE(window->item(QStringLiteral("heartButton"))->property("name").toString(), QStringLiteral("heart"));

    // Play mode cycles its icon and tooltip.
    QStringList icons, tips;
    // Reads the icon and tooltip before each of three clicks, so the lists hold the modes in cycle
    // order, starting from the default.
    for (int i = 0; i < 3; ++i) {
        icons << window->item(QStringLiteral("playModeButton"))->property("name").toString();
        tips << window->find(QStringLiteral("playerBar"))
                    ->property("model")
                    .value<PlayerControlModel *>()
                    ->playModeTooltip();
        window->click(QStringLiteral("playModeButton"));
    }
    QCOMPARE(icons, (QStringList{QStringLiteral("repeat"), QStringLiteral("repeat.1"), QStringLiteral("shuffle")}));
    QCOMPARE(tips, (QStringList{QStringLiteral("列表循环"), QStringLiteral("单曲循环"), QStringLiteral("随机播放")}));

    // A drag moves the player once, at its end; a paused song stays paused.
    PlayerControlModel *bar =
        window->find(QStringLiteral("playerBar"))->property("model").value<PlayerControlModel *>();
    // Pauses first, so the drag's end can be shown to leave the song paused.
    window->click(QStringLiteral("playPauseButton"));
    QVERIFY(!window->player.isPlaying());
    window->audio.last()->position = 5.0;
    window->player.updateProgress();
    // During a drag, the elapsed text follows the slider (100 s shows as "1:40") while the fake
    // player stays at 5 s. The 500 s reported at the end is clamped to the song's 187.4 s.
    bar->beginSeek();
    bar->updateSeek(100.0);
    QCOMPARE(window->item(QStringLiteral("elapsedTime"))->property("text").toString(), QStringLiteral("1:40"));
    QCOMPARE(window->audio.last()->position, 5.0);
    bar->updateSeek(500.0);
    bar->endSeek();
    QCOMPARE(window->player.currentTime(), 187.4);
    QVERIFY(!window->player.isPlaying());
    // Outside a drag the slider's reports change nothing.
    bar->updateSeek(3.0);
    QCOMPARE(window->player.currentTime(), 187.4);

    // Next and previous move through the queue.
    window->click(QStringLiteral("nextButton"));
    QVERIFY(window->player.currentSong()->filePath() != library.at(blue).filePath());
    window->click(QStringLiteral("previousButton"));
    QCOMPARE(window->player.currentSong()->filePath(), library.at(blue).filePath());
}

void MainWindowTest::volumePopover()
{
    auto window = openWindow();
    QVERIFY(window);
    PlayerControlModel *bar =
        window->find(QStringLiteral("playerBar"))->property("model").value<PlayerControlModel *>();
    // A new environment starts at 70%.
    QCOMPARE(bar->volumePercentText(), QStringLiteral("70%"));
    QCOMPARE(window->item(QStringLiteral("volumeButton"))->property("name").toString(),
             QStringLiteral("speaker.wave.2.fill"));

    window->click(QStringLiteral("volumeButton"));
    QObject *popover = window->find(QStringLiteral("volumePopover"));
    QVERIFY(popover);
    QTRY_VERIFY(popover->property("opened").toBool());
    QQuickItem *percent = window->item(QStringLiteral("volumePercent"));
    QVERIFY(percent);
    QCOMPARE(percent->property("text").toString(), QStringLiteral("70%"));
    QCOMPARE(window->item(QStringLiteral("volumeTitle"))->property("text").toString(), QStringLiteral("Volume"));
    // Compared with 0.7f widened to double, because the slider's value comes from a float and is
    // not exactly 0.7.
    QCOMPARE(window->item(QStringLiteral("volumeSlider"))->property("value").toDouble(), double(0.7f));
    window->render(QStringLiteral("main-volume.png"));

    // Every step goes to the player at once; the settings document is written once the steps
    // stop, not per step; without a song too.
    const auto savedVolume = [&] {
        const auto saved = AppSettings::decode(fileBytes(window->settings.settingsFilePath()), nullptr);
        return saved ? saved->volume : -1.0f;
    };
    const QByteArray before = fileBytes(window->settings.settingsFilePath());
    bar->setVolume(0.3);
    // 0.559 shows as "55%": 55.9 is cut down, not rounded.
    bar->setVolume(0.559);
    QCOMPARE(percent->property("text").toString(), QStringLiteral("55%"));
    QCOMPARE(window->player.volume(), 0.559f);
    // Straight after the steps, the file is byte for byte what it was. The next check waits for
    // the delayed write.
    QCOMPARE(fileBytes(window->settings.settingsFilePath()), before);
    QTRY_COMPARE(savedVolume(), 0.559f);
    // Letting go of the slider saves at once.
    bar->setVolume(0.0);
    // commitVolume saves without the delay, so the check after it reads the file at once with no
    // QTRY.
    bar->commitVolume();
    QCOMPARE(savedVolume(), 0.0f);
    QCOMPARE(percent->property("text").toString(), QStringLiteral("0%"));
    QCOMPARE(window->item(QStringLiteral("volumeButton"))->property("name").toString(),
             QStringLiteral("speaker.slash.fill"));
}

void MainWindowTest::tabBarSwitchesAndKeepsLyricsFlag()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    MainViewController *main = window->controller();
    // A new window opens on the songs tab.
    QCOMPARE(main->selectedTab(), int(PlayModeTab::Songs));
    QQuickItem *capsule = window->item(QStringLiteral("tabSelection"));
    QVERIFY(capsule);

    // Maps the tab's origin into the capsule's parent and requires the capsule's x and width to
    // match the tab's within half a pixel.
    const auto capsuleOn = [&](int tab) {
        QQuickItem *tabItem = window->item(QStringLiteral("tab_%1").arg(tab));
        const QPointF tabPos = tabItem->mapToItem(capsule->parentItem(), QPointF(0, 0));
        return qAbs(capsule->x() - tabPos.x()) < 0.5 && qAbs(capsule->width() - tabItem->width()) < 0.5;
    };
    QVERIFY(capsuleOn(0));

    // Visits every other tab and returns to the first. Each click must move the selection, the
    // capsule and the visible content.
    for (int tab : {1, 2, 3, 0}) {
        window->click(QStringLiteral("tab_%1").arg(tab));
        QCOMPARE(main->selectedTab(), tab);
        QTRY_VERIFY(capsuleOn(tab));
        QTRY_VERIFY(window->item(QStringLiteral("tabContent_%1").arg(tab))->isVisible());
    }
    // The old tab's view is discarded once it has faded out.
    window->click(QStringLiteral("tab_2"));
    // After leaving the songs tab, the test waits until its content is no longer active.
    QTRY_VERIFY(!window->item(QStringLiteral("tabContent_0"))->property("active").toBool());
    window->click(QStringLiteral("tab_0"));
    QTRY_COMPARE(window->item(QStringLiteral("tabContent_0"))->opacity(), 1.0);
    QTRY_VERIFY(!window->item(QStringLiteral("tabContent_2"))->property("active").toBool());

    // The lyrics flag survives a tab change; the overlay shows only over the songs tab.
    QVERIFY(window->player.currentSong() == std::nullopt);
    main->openLyrics();
    QVERIFY(!main->showLyrics());
    QTRY_VERIFY(window->find(QStringLiteral("songRow_0")));
    window->click(QStringLiteral("songRow_0"));
    QVERIFY(window->player.currentSong());
    window->click(QStringLiteral("playerCover"));
    QVERIFY(main->showLyrics());
    QVERIFY(main->lyricsOverlayShown());
    window->click(QStringLiteral("tab_1"));
    QVERIFY(main->showLyrics());
    QVERIFY(!main->lyricsOverlayShown());
    window->click(QStringLiteral("tab_0"));
    QVERIFY(main->lyricsOverlayShown());

    // A language change retitles the tabs and keeps the selection and the capsule.
    window->click(QStringLiteral("tab_3"));
    window->localization.setLanguage(QStringLiteral("zh-Hans"));
    // A tab's title is read from its first child item, so this waits for the retitled text.
    QTRY_COMPARE(window->item(QStringLiteral("tab_0"))->findChildren<QQuickItem *>().value(0)->property("text").toString(),
                 QStringLiteral("歌曲"));
    QCOMPARE(main->selectedTab(), 3);
    QTRY_VERIFY(capsuleOn(3));
}

void MainWindowTest::themesAndLanguages()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    MainViewController *main = window->controller();

    // Nineteen items, exactly one checked: the current theme's.
    QVariantList items = main->themeItems();
    // The theme menu lists nineteen items, and exactly one of them is checked: the one at the
    // theme manager's current index.
    QCOMPARE(items.size(), 19);
    int checked = 0;
    for (const QVariant &entry : items)
        checked += entry.toMap().value(QStringLiteral("checked")).toBool() ? 1 : 0;
    QCOMPARE(checked, 1);
    QCOMPARE(items.at(window->themeManager.currentThemeIndex()).toMap().value(QStringLiteral("checked")).toBool(),
             true);

    QTRY_VERIFY(window->find(QStringLiteral("songRow_0")));
    window->click(QStringLiteral("songRow_2"));
    // The image name includes the current theme's name, so each image records which theme it
    // shows.
    window->render(QStringLiteral("main-theme-") + window->themeManager.currentTheme().name + QStringLiteral(".png"));

    // Choosing a theme, even the current one, saves its name.
    const int rose = AppTheme::builtInThemes().indexOf(*std::find_if(
        AppTheme::builtInThemes().begin(), AppTheme::builtInThemes().end(),
        [](const AppTheme &t) { return t.name == QStringLiteral("Rose Gold"); }));
    QVERIFY(rose >= 0);
    QCOMPARE(main->themeItems().at(rose).toMap().value(QStringLiteral("title")).toString(),
             QStringLiteral("Rose Gold"));
    // The theme's name is stored as selectedThemeId and read back from the settings file.
    main->chooseTheme(rose);
    QCOMPARE(window->themeManager.currentTheme().name, QStringLiteral("Rose Gold"));
    QCOMPARE(AppSettings::decode(fileBytes(window->settings.settingsFilePath()), nullptr)->selectedThemeId,
             QStringLiteral("Rose Gold"));
    QVERIFY(main->themeItems().at(rose).toMap().value(QStringLiteral("checked")).toBool());
    window->render(QStringLiteral("main-theme-rose-gold.png"));

    // The first built-in theme that reports itself as dark.
    const int dark = AppTheme::builtInThemes().indexOf(*std::find_if(
        AppTheme::builtInThemes().begin(), AppTheme::builtInThemes().end(),
        [](const AppTheme &t) { return t.isDark(); }));
    main->chooseTheme(dark);
    window->render(QStringLiteral("main-theme-dark.png"));

    // Chinese: texts looked up live change at once.
    window->localization.setLanguage(QStringLiteral("zh-Hans"));
    QCOMPARE(main->settingsTitle(), QStringLiteral("设置"));
    QCOMPARE(main->themeMenuTitle(), QStringLiteral("主题"));
    QCOMPARE(main->themeItems().at(rose).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("玫瑰金"));
    window->render(QStringLiteral("main-library-zh.png"));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
