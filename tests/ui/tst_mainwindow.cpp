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
#include "SecurityScopeManager.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QtTest>

namespace {

struct FixtureSong
{
    QString file;
    QString title;
    QString artist;
    QString album;
    double seconds;
    QColor cover; // invalid: no picture
};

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

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList restoreLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("[Restore] ")))
            out << line;
    return out;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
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
    void restorePrintsItsSteps();
    void restoreSkipsWhenNothingMatches();
    void restoreRunsOnce();
    void playerBarFollowsThePlayer();
    void volumePopover();
    void tabBarSwitchesAndKeepsLyricsFlag();
    void themesAndLanguages();

private:
    std::unique_ptr<MainWindowFixture> openWindow(const QString &language = QStringLiteral("en"));
    QQuickItem *item(MainWindowFixture &fixture, const QString &name);
    void click(MainWindowFixture &fixture, const QString &name);
    QString songPath(int index) const { return m_music.path() + QLatin1Char('/') + fixtureSongs().at(index).file; }
    void useFolder(const QString &path);

    std::unique_ptr<TestEnvironment> m_base;
    std::unique_ptr<TestEnvironment> m_environment;
    QTemporaryDir m_music;
    QTemporaryDir m_emptyFolder;
    QHash<qint64, double> m_durations;
};

void MainWindowTest::initTestCase()
{
    m_base = std::make_unique<TestEnvironment>();
    for (const FixtureSong &song : fixtureSongs()) {
        AudioFixtures::Tags tags;
        tags.title = song.title;
        tags.artist = song.artist;
        tags.album = song.album;
        tags.track = QStringLiteral("1");
        if (song.cover.isValid())
            tags.picture = AudioFixtures::jpegImage(song.cover, 64);
        const QString path = m_music.path() + QLatin1Char('/') + song.file;
        QString error;
        QVERIFY2(AudioFixtures::makeAudio(path, tags, song.seconds, &error), qPrintable(error));
        m_durations.insert(QFileInfo(path).size(), song.seconds);
    }
}

void MainWindowTest::init()
{
    m_environment = std::make_unique<TestEnvironment>();
    UserDefaults::remove(QStringLiteral("AppLanguage"));
    // The first test runs before any folder is chosen; the second on an empty one; the rest on music.
    const QByteArray test = QTest::currentTestFunction();
    if (test == "emptyFolderShowsMessage")
        useFolder(m_emptyFolder.path());
    else if (test != "noFolderShowsMessageAndEmptyPlayerBar")
        useFolder(m_music.path());
}

void MainWindowTest::cleanup() { m_environment.reset(); }

std::unique_ptr<MainWindowFixture> MainWindowTest::openWindow(const QString &language)
{
    auto fixture = std::make_unique<MainWindowFixture>(language);
    fixture->audio.durationsBySize = m_durations;
    if (!fixture->load())
        return nullptr;
    return fixture;
}

QQuickItem *MainWindowTest::item(MainWindowFixture &fixture, const QString &name)
{
    if (auto *found = qobject_cast<QQuickItem *>(fixture.find(name)))
        return found;
    // A missing item fails the test; the stand-in keeps the remaining checks from crashing.
    static QQuickItem missing;
    QTest::qFail(qPrintable(QStringLiteral("no item named ") + name), __FILE__, __LINE__);
    return &missing;
}

void MainWindowTest::click(MainWindowFixture &fixture, const QString &name)
{
    QQuickItem *target = item(fixture, name);
    QVERIFY2(target, qPrintable(name));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
}

void MainWindowTest::useFolder(const QString &path)
{
    SecurityScopeError error;
    QVERIFY(SecurityScopeManager::shared().setMusicFolder(QUrl::fromLocalFile(path), &error));
    QTRY_COMPARE(SecurityScopeManager::shared().musicFolderURL(), QUrl::fromLocalFile(path));
}

void MainWindowTest::noFolderShowsMessageAndEmptyPlayerBar()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(!window->dataManager()->hasMusicFolder());
    QTRY_VERIFY(item(*window, QStringLiteral("libraryMessage"))->isVisible());
    QCOMPARE(item(*window, QStringLiteral("messageTitle"))->property("text").toString(),
             QStringLiteral("No Music Folder Selected"));
    QVERIFY(!item(*window, QStringLiteral("songsView"))->isVisible());

    // The bar without a song: the literal alone, everything but play mode and volume disabled.
    QVERIFY(item(*window, QStringLiteral("noSongText"))->isVisible());
    QCOMPARE(item(*window, QStringLiteral("noSongText"))->property("text").toString(),
             QStringLiteral("No Music Selected"));
    QVERIFY(!item(*window, QStringLiteral("songTitle"))->isVisible());
    for (const char *name : {"heartButton", "previousButton", "playPauseButton", "nextButton", "progressSlider"})
        QVERIFY2(!item(*window, QLatin1String(name))->isEnabled(), name);
    QVERIFY(item(*window, QStringLiteral("playModeButton"))->isEnabled());
    QVERIFY(item(*window, QStringLiteral("volumeButton"))->isEnabled());
    QVERIFY(!item(*window, QStringLiteral("playCircle"))->isVisible());
    QCOMPARE(item(*window, QStringLiteral("elapsedTime"))->property("text").toString(), QStringLiteral("0:00"));
    QCOMPARE(item(*window, QStringLiteral("totalTime"))->property("text").toString(), QStringLiteral("0:00"));
    QCOMPARE(item(*window, QStringLiteral("playPauseIcon"))->property("name").toString(), QStringLiteral("play.fill"));
    QCOMPARE(item(*window, QStringLiteral("heartButton"))->property("name").toString(), QStringLiteral("heart"));

    // Clicking the cover without a song opens nothing.
    click(*window, QStringLiteral("playerCover"));
    QVERIFY(!window->controller()->showLyrics());
    window->render(QStringLiteral("main-no-folder.png"));
}

void MainWindowTest::emptyFolderShowsMessage()
{
    auto window = openWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(item(*window, QStringLiteral("messageTitle"))->property("text").toString()
                                 == QStringLiteral("No Songs Found"),
                             20000);
    QVERIFY(item(*window, QStringLiteral("libraryMessage"))->isVisible());
    QCOMPARE(item(*window, QStringLiteral("messageText"))->property("text").toString(),
             QStringLiteral("The chosen folder holds no supported audio files."));
    // An empty library never restores.
    QVERIFY(!window->player.currentSong());
    window->render(QStringLiteral("main-empty-folder.png"));
}

void MainWindowTest::libraryListsSongs()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    QTRY_VERIFY(item(*window, QStringLiteral("songsView"))->isVisible());
    QVERIFY(!item(*window, QStringLiteral("libraryMessage"))->isVisible());
    QTRY_VERIFY(window->find(QStringLiteral("songRow_3")));
    QStringList titles;
    for (int row = 0; row < 4; ++row)
        titles << item(*window, QStringLiteral("songRow_%1").arg(row))->property("title").toString();
    QCOMPARE(titles.size(), 4);
    QVERIFY(titles.contains(QStringLiteral("晴天")));
    window->render(QStringLiteral("main-library.png"));
}

void MainWindowTest::clickRule()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    const QList<Song> library = window->dataManager()->loadedSongs();
    QTRY_VERIFY(window->find(QStringLiteral("songRow_1")));

    // A row while nothing plays: the row's list becomes the queue and the song plays.
    click(*window, QStringLiteral("songRow_1"));
    QVERIFY(window->player.isPlaying());
    QCOMPARE(window->player.currentPlaylist(), library);
    QCOMPARE(window->player.currentIndex(), 1);
    QCOMPARE(window->player.currentSong()->id(), library.at(1).id());
    QTRY_VERIFY(item(*window, QStringLiteral("songRow_1"))->property("isCurrent").toBool());
    QVERIFY(!item(*window, QStringLiteral("songRow_0"))->property("isCurrent").toBool());
    const AppSettings saved = *AppSettings::decode(fileBytes(window->settings.settingsFilePath()), nullptr);
    QCOMPARE(saved.lastPlayedSongPath, library.at(1).filePath());
    const PlaylistState queue = *PlaylistState::decode(fileBytes(window->playlistState.playlistStateFilePath()), nullptr);
    QCOMPARE(queue.currentIndex, 1);
    QCOMPARE(queue.songPaths.size(), 4);
    window->render(QStringLiteral("main-playing.png"));

    // The current row pauses and resumes, leaving the queue alone.
    window->audio.last()->position = 12.5;
    window->player.updateProgress();
    const int players = window->audio.players.size();
    click(*window, QStringLiteral("songRow_1"));
    QVERIFY(!window->player.isPlaying());
    QCOMPARE(window->player.currentPlaylist(), library);
    QCOMPARE(AppSettings::decode(fileBytes(window->settings.settingsFilePath()), nullptr)->lastPlayedPosition, 12.5);
    click(*window, QStringLiteral("songRow_1"));
    QVERIFY(window->player.isPlaying());
    QCOMPARE(window->audio.players.size(), players);

    // Another row while playing: the old song stops, the queue is rebuilt, the new song plays.
    QPointer<FakeAudioPlayer> previous = window->audio.last();
    QVERIFY(previous->playing);
    click(*window, QStringLiteral("songRow_3"));
    // Stopped, then let go of for the new song's player.
    QVERIFY(previous.isNull() || !previous->playing);
    QCOMPARE(window->player.currentIndex(), 3);
    QCOMPARE(window->player.currentSong()->id(), library.at(3).id());
    QCOMPARE(window->player.currentPlaylist(), library);
    QVERIFY(window->player.isPlaying());
}

void MainWindowTest::restoreChoosesSongAndPosition_data()
{
    // Saved queue as indexes into the fixture songs (-1: a file no longer in the library).
    QTest::addColumn<QList<int>>("savedSongs");
    QTest::addColumn<int>("savedIndex");
    QTest::addColumn<int>("lastPlayed"); // -1: none
    QTest::addColumn<int>("restoredCount");
    QTest::addColumn<int>("expectedSong");
    QTest::addColumn<double>("expectedPosition");

    QTest::newRow("found by last path") << QList<int>{0, 1, 2} << 0 << 2 << 3 << 2 << 42.5;
    QTest::newRow("saved index names the saved path") << QList<int>{-1, 0, 1, 2} << 2 << -1 << 3 << 1 << 0.0;
    QTest::newRow("last path outside the queue") << QList<int>{0, 1} << 1 << 3 << 2 << 1 << 0.0;
    QTest::newRow("index beyond the queue clamps") << QList<int>{0, 1, 2} << 7 << -1 << 3 << 2 << 0.0;
    QTest::newRow("negative index clamps") << QList<int>{0, 1, 2} << -1 << -1 << 3 << 0 << 0.0;
    QTest::newRow("saved path gone, index clamps") << QList<int>{0, 1, -1} << 2 << -1 << 2 << 1 << 0.0;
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

    QTRY_VERIFY(window->player.currentSong());
    QCOMPARE(window->player.currentPlaylist().size(), restoredCount);
    QCOMPARE(window->player.currentSong()->filePath(), songPath(expectedSong));
    QCOMPARE(window->player.currentPlaylist().at(window->player.currentIndex()).filePath(), songPath(expectedSong));
    QCOMPARE(window->player.currentTime(), expectedPosition);
    QVERIFY(!window->player.isPlaying());
    QVERIFY(window->player.hasAudioPlayer());
}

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

    ConsoleCapture console;
    QVERIFY(window->load());
    QVERIFY(window->waitForLibrary(4));
    QTRY_VERIFY(window->player.currentSong());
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
    QTRY_COMPARE(item(*window, QStringLiteral("songTitle"))->property("text").toString(),
                 QStringLiteral("Night Drive"));
    QCOMPARE(item(*window, QStringLiteral("queuePosition"))->property("text").toString(), QStringLiteral("2/4"));
    QCOMPARE(item(*window, QStringLiteral("elapsedTime"))->property("text").toString(), QStringLiteral("0:12"));
    window->render(QStringLiteral("main-restored.png"));

    // Its row is current and paused; a click resumes from the saved position.
    const QList<Song> library = window->dataManager()->loadedSongs();
    const int row = library.indexOf(*window->player.currentSong());
    QVERIFY(row >= 0);
    QTRY_VERIFY(window->find(QStringLiteral("songRow_%1").arg(row)));
    QTRY_VERIFY(item(*window, QStringLiteral("songRow_%1").arg(row))->property("isCurrent").toBool());
    click(*window, QStringLiteral("songRow_%1").arg(row));
    QVERIFY(window->player.isPlaying());
    QCOMPARE(window->audio.last()->position, 12.5);
}

void MainWindowTest::restoreSkipsWhenNothingMatches()
{
    {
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
    cleanup();
    init();
    auto window = std::make_unique<MainWindowFixture>();
    PlaylistState state;
    state.songPaths = {QStringLiteral("/nowhere/a.mp3"), QStringLiteral("/nowhere/b.mp3")};
    window->playlistState.setPlaylistState(state);
    ConsoleCapture console;
    QVERIFY(window->load());
    QVERIFY(window->waitForLibrary(4));
    const QStringList lines = restoreLines(console.lines());
    QCOMPARE(lines.value(lines.size() - 2), QStringLiteral("[Restore] Matched songs count: 0"));
    QCOMPARE(lines.value(lines.size() - 1), QStringLiteral("[Restore] No songs matched, skipping restore"));
    QVERIFY(!window->player.currentSong());
    QVERIFY(item(*window, QStringLiteral("noSongText"))->isVisible());
}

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
    QCoreApplication::processEvents();
    QCOMPARE(restoreLines(console.lines()).size(), linesAfterRestore);
    QCOMPARE(*window->player.currentSong(), restored);
}

void MainWindowTest::playerBarFollowsThePlayer()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    const QList<Song> library = window->dataManager()->loadedSongs();
    const int blue = library.indexOf(*std::find_if(library.begin(), library.end(),
                                                   [](const Song &s) {
                                                       return s.title() == QStringLiteral("Blue Morning");
                                                   }));
    QTRY_VERIFY(window->find(QStringLiteral("songRow_%1").arg(blue)));
    click(*window, QStringLiteral("songRow_%1").arg(blue));

    QCOMPARE(item(*window, QStringLiteral("songTitle"))->property("text").toString(), QStringLiteral("Blue Morning"));
    QCOMPARE(item(*window, QStringLiteral("songArtist"))->property("text").toString(), QStringLiteral("Ana Lima"));
    QCOMPARE(item(*window, QStringLiteral("queuePosition"))->property("text").toString(),
             QStringLiteral("%1/4").arg(blue + 1));
    QCOMPARE(item(*window, QStringLiteral("totalTime"))->property("text").toString(), QStringLiteral("3:07"));
    QCOMPARE(item(*window, QStringLiteral("playPauseIcon"))->property("name").toString(), QStringLiteral("pause.fill"));
    QVERIFY(item(*window, QStringLiteral("playCircle"))->isVisible());
    for (const char *name : {"heartButton", "previousButton", "playPauseButton", "nextButton", "progressSlider"})
        QVERIFY2(item(*window, QLatin1String(name))->isEnabled(), name);

    // The heart writes the favourites store.
    click(*window, QStringLiteral("heartButton"));
    QVERIFY(window->favorites.isFavorite(library.at(blue).filePath()));
    QCOMPARE(item(*window, QStringLiteral("heartButton"))->property("name").toString(), QStringLiteral("heart.fill"));
    QVERIFY(fileBytes(window->favorites.favoritesFilePath()).contains("Blue Morning") ||
            fileBytes(window->favorites.favoritesFilePath()).contains("01 blue.mp3"));
    click(*window, QStringLiteral("heartButton"));
    QVERIFY(!window->favorites.isFavorite(library.at(blue).filePath()));
    QCOMPARE(item(*window, QStringLiteral("heartButton"))->property("name").toString(), QStringLiteral("heart"));

    // Play mode cycles its icon and tooltip.
    QStringList icons, tips;
    for (int i = 0; i < 3; ++i) {
        icons << item(*window, QStringLiteral("playModeButton"))->property("name").toString();
        tips << window->find(QStringLiteral("playerBar"))
                    ->property("model")
                    .value<PlayerControlModel *>()
                    ->playModeTooltip();
        click(*window, QStringLiteral("playModeButton"));
    }
    QCOMPARE(icons, (QStringList{QStringLiteral("repeat"), QStringLiteral("repeat.1"), QStringLiteral("shuffle")}));
    QCOMPARE(tips, (QStringList{QStringLiteral("列表循环"), QStringLiteral("单曲循环"), QStringLiteral("随机播放")}));

    // A drag moves the player once, at its end; a paused song stays paused.
    PlayerControlModel *bar =
        window->find(QStringLiteral("playerBar"))->property("model").value<PlayerControlModel *>();
    click(*window, QStringLiteral("playPauseButton"));
    QVERIFY(!window->player.isPlaying());
    window->audio.last()->position = 5.0;
    window->player.updateProgress();
    bar->beginSeek();
    bar->updateSeek(100.0);
    QCOMPARE(item(*window, QStringLiteral("elapsedTime"))->property("text").toString(), QStringLiteral("1:40"));
    QCOMPARE(window->audio.last()->position, 5.0);
    bar->updateSeek(500.0);
    bar->endSeek();
    QCOMPARE(window->player.currentTime(), 187.4);
    QVERIFY(!window->player.isPlaying());
    // Outside a drag the slider's reports change nothing.
    bar->updateSeek(3.0);
    QCOMPARE(window->player.currentTime(), 187.4);

    // Next and previous move through the queue.
    click(*window, QStringLiteral("nextButton"));
    QVERIFY(window->player.currentSong()->filePath() != library.at(blue).filePath());
    click(*window, QStringLiteral("previousButton"));
    QCOMPARE(window->player.currentSong()->filePath(), library.at(blue).filePath());
}

void MainWindowTest::volumePopover()
{
    auto window = openWindow();
    QVERIFY(window);
    PlayerControlModel *bar =
        window->find(QStringLiteral("playerBar"))->property("model").value<PlayerControlModel *>();
    QCOMPARE(bar->volumePercentText(), QStringLiteral("70%"));
    QCOMPARE(item(*window, QStringLiteral("volumeButton"))->property("name").toString(),
             QStringLiteral("speaker.wave.2.fill"));

    click(*window, QStringLiteral("volumeButton"));
    QObject *popover = window->find(QStringLiteral("volumePopover"));
    QVERIFY(popover);
    QTRY_VERIFY(popover->property("opened").toBool());
    QQuickItem *percent = item(*window, QStringLiteral("volumePercent"));
    QVERIFY(percent);
    QCOMPARE(percent->property("text").toString(), QStringLiteral("70%"));
    QCOMPARE(item(*window, QStringLiteral("volumeTitle"))->property("text").toString(), QStringLiteral("Volume"));
    QCOMPARE(item(*window, QStringLiteral("volumeSlider"))->property("value").toDouble(), double(0.7f));
    window->render(QStringLiteral("main-volume.png"));

    // Every step goes to the player at once; the settings document is written once the steps
    // stop, not per step; without a song too.
    const auto savedVolume = [&] {
        const auto saved = AppSettings::decode(fileBytes(window->settings.settingsFilePath()), nullptr);
        return saved ? saved->volume : -1.0f;
    };
    const QByteArray before = fileBytes(window->settings.settingsFilePath());
    bar->setVolume(0.3);
    bar->setVolume(0.559);
    QCOMPARE(percent->property("text").toString(), QStringLiteral("55%"));
    QCOMPARE(window->player.volume(), 0.559f);
    QCOMPARE(fileBytes(window->settings.settingsFilePath()), before);
    QTRY_COMPARE(savedVolume(), 0.559f);
    // Letting go of the slider saves at once.
    bar->setVolume(0.0);
    bar->commitVolume();
    QCOMPARE(savedVolume(), 0.0f);
    QCOMPARE(percent->property("text").toString(), QStringLiteral("0%"));
    QCOMPARE(item(*window, QStringLiteral("volumeButton"))->property("name").toString(),
             QStringLiteral("speaker.slash.fill"));
}

void MainWindowTest::tabBarSwitchesAndKeepsLyricsFlag()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(4));
    MainViewController *main = window->controller();
    QCOMPARE(main->selectedTab(), int(PlayModeTab::Songs));
    QQuickItem *capsule = item(*window, QStringLiteral("tabSelection"));
    QVERIFY(capsule);

    const auto capsuleOn = [&](int tab) {
        QQuickItem *tabItem = item(*window, QStringLiteral("tab_%1").arg(tab));
        const QPointF tabPos = tabItem->mapToItem(capsule->parentItem(), QPointF(0, 0));
        return qAbs(capsule->x() - tabPos.x()) < 0.5 && qAbs(capsule->width() - tabItem->width()) < 0.5;
    };
    QVERIFY(capsuleOn(0));

    for (int tab : {1, 2, 3, 0}) {
        click(*window, QStringLiteral("tab_%1").arg(tab));
        QCOMPARE(main->selectedTab(), tab);
        QTRY_VERIFY(capsuleOn(tab));
        QTRY_VERIFY(item(*window, QStringLiteral("tabContent_%1").arg(tab))->isVisible());
    }
    // The old tab's view is discarded once it has faded out.
    click(*window, QStringLiteral("tab_2"));
    QTRY_VERIFY(!item(*window, QStringLiteral("tabContent_0"))->property("active").toBool());
    click(*window, QStringLiteral("tab_0"));
    QTRY_COMPARE(item(*window, QStringLiteral("tabContent_0"))->opacity(), 1.0);
    QTRY_VERIFY(!item(*window, QStringLiteral("tabContent_2"))->property("active").toBool());

    // The lyrics flag survives a tab change; the overlay shows only over the songs tab.
    QVERIFY(window->player.currentSong() == std::nullopt);
    main->openLyrics();
    QVERIFY(!main->showLyrics());
    QTRY_VERIFY(window->find(QStringLiteral("songRow_0")));
    click(*window, QStringLiteral("songRow_0"));
    QVERIFY(window->player.currentSong());
    click(*window, QStringLiteral("playerCover"));
    QVERIFY(main->showLyrics());
    QVERIFY(main->lyricsOverlayShown());
    click(*window, QStringLiteral("tab_1"));
    QVERIFY(main->showLyrics());
    QVERIFY(!main->lyricsOverlayShown());
    click(*window, QStringLiteral("tab_0"));
    QVERIFY(main->lyricsOverlayShown());

    // A language change retitles the tabs and keeps the selection and the capsule.
    click(*window, QStringLiteral("tab_3"));
    window->localization.setLanguage(QStringLiteral("zh-Hans"));
    QTRY_COMPARE(item(*window, QStringLiteral("tab_0"))->findChildren<QQuickItem *>().value(0)->property("text").toString(),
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
    QCOMPARE(items.size(), 19);
    int checked = 0;
    for (const QVariant &entry : items)
        checked += entry.toMap().value(QStringLiteral("checked")).toBool() ? 1 : 0;
    QCOMPARE(checked, 1);
    QCOMPARE(items.at(window->themeManager.currentThemeIndex()).toMap().value(QStringLiteral("checked")).toBool(),
             true);

    QTRY_VERIFY(window->find(QStringLiteral("songRow_0")));
    click(*window, QStringLiteral("songRow_2"));
    window->render(QStringLiteral("main-theme-") + window->themeManager.currentTheme().name + QStringLiteral(".png"));

    // Choosing a theme, even the current one, saves its name.
    const int rose = AppTheme::builtInThemes().indexOf(*std::find_if(
        AppTheme::builtInThemes().begin(), AppTheme::builtInThemes().end(),
        [](const AppTheme &t) { return t.name == QStringLiteral("Rose Gold"); }));
    QVERIFY(rose >= 0);
    QCOMPARE(main->themeItems().at(rose).toMap().value(QStringLiteral("title")).toString(),
             QStringLiteral("Rose Gold"));
    main->chooseTheme(rose);
    QCOMPARE(window->themeManager.currentTheme().name, QStringLiteral("Rose Gold"));
    QCOMPARE(AppSettings::decode(fileBytes(window->settings.settingsFilePath()), nullptr)->selectedThemeId,
             QStringLiteral("Rose Gold"));
    QVERIFY(main->themeItems().at(rose).toMap().value(QStringLiteral("checked")).toBool());
    window->render(QStringLiteral("main-theme-rose-gold.png"));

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
