/*
 * Tests MusicPlayerManager against a real set of stores and statistics, with audio players made by
 * a fake factory that records each request and each player's calls, and can finish a file or fail
 * decoding on demand; the bytes written into a song's file decide what that fake reports, so "FAKE
 * 180" plays 180 s and "BAD" is undecodable. Each test slot gets a fresh Fixture from init(),
 * holding the three-song queue and a new player, and cleanup() destroys it. Tests capture console
 * output with ConsoleCapture and filter it through events(). They compare that sequence with lists
 * built by loadLines and endOfFileLines, read back the JSON documents the stores write, advance a
 * fake clock to check the recorded listening seconds, and emit remote command signals.
 */
#include "Console.h"
#include "ConsoleCapture.h"
#include "CoverArtLoader.h"
#include "FifoFixture.h"
#include "Paths.h"
#include "PlayerStores.h"
#include "SilentClip.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Everything the controller works with, real except the audio player, in a fresh temp folder.
static QByteArray readFile(const QString &path)
{
    // Used to compare the raw bytes of the settings file before and after an operation; a file
    // that cannot be opened reads as an empty array, so a missing file on both sides still
    // compares equal.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Inherits the environment, clock, database, statistics, settings, now-playing centre, remote
// commands and audio player factory from PlayerStores, and adds the controller under test plus a
// queue of real files in the temporary music folder.
struct Fixture : PlayerStores
{
    // Held by unique_ptr so a test can build a second controller after changing stored settings,
    // or destroy it to check what teardown records and saves.
    std::unique_ptr<MusicPlayerManager> player;
    QList<Song> queue; // A, B, C of 200 s each

    // The controller reads the stored play mode and volume when it is built, so
    // constructionReadsModeAndVolume changes the settings first and then calls this again, which
    // replaces the earlier controller.
    void makePlayer() { player = std::make_unique<MusicPlayerManager>(services()); }

    // A song whose file holds the given content (see FakeAudioPlayerFactory).
    Song song(const QString &title, const QByteArray &content = "FAKE 200", const QString &fileName = {},
              double duration = 200.0, const QString &cover = Song::defaultCover)
    {
        // An empty fileName gives "<title>.flac" under <root>/music, so song("A") writes
        // <root>/music/A.flac; a given name such as "x.aac" or "b.FLAC" is used exactly, which
        // lets loadingRule choose the extension.
        const QString path = env.root() + QStringLiteral("/music/") + (fileName.isEmpty() ? title + QStringLiteral(".flac") : fileName);
        // Creates the music folder before the first write; without it the open for writing fails
        // and the song would point at a file that does not exist.
        QDir().mkpath(env.root() + QStringLiteral("/music"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The default content "FAKE 200" is 8 bytes long, which is why loadLines expects "Size: 8
        // bytes" unless told otherwise.
        file.write(content);
        // Every song gets the same album, track number, year and genre; only the title, the
        // derived artist, the duration, the path and the cover differ between songs.
        return Song(title, QStringLiteral("Artist ") + title, QStringLiteral("Album"), 1, 2020, QStringLiteral("Pop"),
                    duration, path, cover);
    }

    // All three songs use the default content and a 200 s duration, so every load of the queue
    // prints "duration: 200.0s" as loadLines expects.
    void makeQueue() { queue = {song(QStringLiteral("A")), song(QStringLiteral("B")), song(QStringLiteral("C"))}; }

    // The cover "art.png" in the cover folder; writeCover makes it a small picture of one colour.
    QString coverFile() const { return env.documentsFolder() + QStringLiteral("/MusicCovers/art.png"); }
    // Creates the cover folder first and returns the result of the PNG save, so callers can
    // QVERIFY that the cover really exists before a song refers to it by name.
    bool writeCover(const QColor &colour)
    {
        QDir().mkpath(env.documentsFolder() + QStringLiteral("/MusicCovers"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(coverFile(), "PNG");
    }

    // What the writes queued so far have recorded.
    AppStatistics totals()
    {
        // Statistics are written on their own worker; waiting first makes the totals include every
        // write queued so far instead of whatever happened to finish.
        statistics.database().waitForWrites();
        // When nothing has been recorded yet the totals are a default-constructed AppStatistics,
        // so counts start from the default values rather than failing.
        return statistics.getAppStatistics().value_or(AppStatistics());
    }
};

// A missing file, or bytes that are not a JSON object, give an empty object; tests that assert
// "nothing was saved" rely on contains() being false and value() falling back to defaults in that
// case.
QJsonObject readDocument(const QString &fileName)
{
    QFile file(Paths::documentFile(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The lines that mark what happened: every line of the player, the stores' saves and the
// statistics calls.
QStringList events(const QStringList &lines)
{
    // Built once, on first use. A line is kept only if it begins with one of these prefixes, so
    // other statistics lines, such as "no current session or startDate", are dropped; tests that
    // need such a line search console.lines() directly.
    static const QStringList kept{
        QStringLiteral("[Player] "),
        QStringLiteral("Successfully saved"),
        QStringLiteral("Audio player decode error: "),
        QStringLiteral("Error creating silent player: "),
        QStringLiteral("[Statistics] startPlayingSession called for: "),
        QStringLiteral("[Statistics] savePartialSession called"),
        QStringLiteral("[Statistics] markSongAsCompleted called"),
        QStringLiteral("[Statistics] Resuming existing session for: "),
        QStringLiteral("[Statistics] Starting new session for restored song: "),
        QStringLiteral("[Statistics] updatePlayingDuration: elapsed = "),
    };
    QStringList result;
    for (const QString &line : lines) {
        // A prefix match keeps each variant of a line, for example every "updatePlayingDuration:
        // elapsed = N seconds" whatever N is, while the expected lists still spell out the full
        // text.
        if (std::any_of(kept.begin(), kept.end(), [&](const QString &prefix) { return line.startsWith(prefix); }))
            result.append(line);
    }
    return result;
}

// The filtered lines of a successful load and start, in the order the controller prints them:
// call, in-memory load, playing with its duration, settings save, then the statistics session. The
// duration text is fixed at 200.0s, so this fits only the queue's songs or others of 200 s.
QStringList loadLines(const QString &title, const QString &size = QStringLiteral("8"))
{
    return {QStringLiteral("[Player] loadAndPlaySong called for: ") + title,
            QStringLiteral("[Player] Loading song into memory (Size: ") + size + QStringLiteral(" bytes)"),
            QStringLiteral("[Player] Song loaded and playing: ") + title + QStringLiteral(", duration: 200.0s"),
            QStringLiteral("Successfully saved settings"),
            QStringLiteral("[Statistics] startPlayingSession called for: ") + title};
}

// The end of a file in sequence mode with A current: the session is closed, then B starts.
QStringList endOfFileLines(bool successfully)
{
    // The same flag text appears in the delegate line and in songDidFinishPlaying, because the
    // finish flag is passed through unchanged.
    const QString flag = successfully ? QStringLiteral("true") : QStringLiteral("false");
    QStringList lines{QStringLiteral("[Player] audioPlayerDidFinishPlaying delegate called. Flag: ") + flag,
                      QStringLiteral("[Player] songDidFinishPlaying called. Successfully: ") + flag +
                          QStringLiteral(", currentMode: sequence")};
    // A clean finish marks the song completed; an unsuccessful one keeps only the partial session.
    // Either way the 5 s that startA let pass are then flushed.
    if (successfully)
        lines << QStringLiteral("[Player] Song completed successfully, marking as completed")
              << QStringLiteral("[Statistics] markSongAsCompleted called");
    else
        lines << QStringLiteral("[Player] Song finished unsuccessfully. Saving partial session only.")
              << QStringLiteral("[Statistics] savePartialSession called");
    // "5 seconds" comes from the 5000 ms that startA advances the clock before the finish.
    lines << QStringLiteral("[Statistics] updatePlayingDuration: elapsed = 5 seconds")
          << QStringLiteral("[Player] Determining next action based on play mode: sequence")
          << QStringLiteral("[Player] Sequence mode: advancing to next song")
          << QStringLiteral("[Player] nextSong called, fromAutoComplete: true, currentMode: sequence")
          << QStringLiteral("[Player] Sequence mode: index 0 -> 1") << QStringLiteral("[Player] Next song selected: B");
    // With A at index 0 in sequence mode the advance picks index 1, so the list ends with B's full
    // load lines.
    return lines << loadLines(QStringLiteral("B"));
}

// The flush of startA's 5 s, which every row that pauses, stops or leaves A after startA expects
// once.
const QString flushedFive = QStringLiteral("[Statistics] updatePlayingDuration: elapsed = 5 seconds");

} // namespace

// Each private slot is one test, or one data-driven test with its _data companion; the fixture is
// rebuilt around every slot.
class MusicPlayerManagerTest : public QObject
{
    Q_OBJECT

private:
    // Created in init() and reset in cleanup(), so no controller, file or statistic carries over
    // from one test to the next.
    std::unique_ptr<Fixture> f;

    // Starts A from the queue A, B, C and lets 5 s of listening pass.
    void startA()
    {
        // Passing the full queue makes A the current song at index 0, so later moves and
        // end-of-file rows start from there.
        f->player->playSong(f->queue[0], f->queue);
        // The statistics write on a worker of their own; its lines are printed before the tests look.
        f->database.waitForWrites();
        // Advances the fake clock by 5000 ms; whatever pauses or closes the session next flushes
        // exactly these 5 s, which is the flushedFive line.
        f->clock.advance(5000);
    }

    // Turns a row's action text into the calls it stands for, so the data tables stay readable;
    // any text not listed fails the test through QFAIL.
    void runAction(const QString &action)
    {
        MusicPlayerManager &p = *f->player;
        if (action == QLatin1String("play A from the list")) {
            p.playSong(f->queue[0], f->queue);
        } else if (action == QLatin1String("play broken")) {
            // "BAD" is content the fake cannot decode; playing it from a two-song list makes the
            // saved playlist state report 2 songs in the "failed load" row.
            const Song broken = f->song(QStringLiteral("Broken"), "BAD");
            p.playSong(broken, {broken, f->queue[0]});
        } else if (action == QLatin1String("prepare")) {
            // Prepares A at 12.5 s without setting it as the current song, matching the "Prepared
            // song for playback: A at position 12.5" line.
            p.prepareSong(f->queue[0], 12.5);
        } else if (action == QLatin1String("pause")) {
            p.pause();
        } else if (action == QLatin1String("pause and resume")) {
            p.pause();
            p.resume();
        } else if (action == QLatin1String("resume")) {
            p.resume();
        } else if (action == QLatin1String("next")) {
            p.nextSong(false);
        } else if (action == QLatin1String("previous")) {
            p.previousSong();
        } else if (action == QLatin1String("end")) {
            // The finish is delivered through the event loop, so processEvents is needed before
            // the controller reacts to it; without it no end-of-file lines would appear.
            f->factory.last()->finish(true);
            QCoreApplication::processEvents();
        } else if (action == QLatin1String("failed end")) {
            f->factory.last()->finish(false);
            QCoreApplication::processEvents();
        } else if (action == QLatin1String("stop")) {
            p.stop();
        } else if (action.startsWith(QLatin1String("remote stop"))) {
            // "remote stop, then play" ends with "play" and "remote stop, then end" ends with
            // "end"; plain "remote stop" matches neither suffix and only stops.
            emit f->commands.stopCommand();
            if (action.endsWith(QLatin1String("play")))
                emit f->commands.playCommand();
            if (action.endsWith(QLatin1String("end"))) {
                f->factory.last()->finish(true);
                QCoreApplication::processEvents();
            }
        } else if (action == QLatin1String("decode error")) {
            // The decode failure is also handled through the event loop, so processEvents runs
            // that handling before the lines are compared.
            f->factory.last()->failDecoding(QStringLiteral("boom"));
            QCoreApplication::processEvents();
        } else if (action == QLatin1String("seek")) {
            // 30 s lies inside a 200 s song, so the seek is not clamped and its effect on saving
            // can be checked alone.
            p.seek(30.0);
        } else if (action == QLatin1String("pause and seek")) {
            p.pause();
            p.seek(30.0);
        } else if (action == QLatin1String("volume")) {
            p.setVolume(0.5f);
        } else if (action == QLatin1String("toggle mode")) {
            p.togglePlayMode();
        } else {
            QFAIL("unknown action");
        }
    }

    // Toggling cycles sequence, singleLoop, shuffle and back, as togglePlayModeCyclesAndSaves
    // shows, so at most two toggles reach any mode; each toggle also saves the settings, which
    // tests using this do before they start capturing.
    void setMode(PlayMode mode)
    {
        while (f->player->playMode() != mode)
            f->player->togglePlayMode();
    }

private slots:
    void init()
    {
        // A new fixture gives a fresh temporary folder; the queue's files are written before the
        // controller is built from the services.
        f = std::make_unique<Fixture>();
        f->makeQueue();
        f->makePlayer();
    }
    void cleanup() { f.reset(); }

    // ---- What each event does, in order: console, statistics calls, files written ----------

    void eventsHappenInOrder_data()
    {
        // startFirst runs startA before capturing; action is a runAction text; expected is the
        // filtered console sequence the action must produce, in order.
        QTest::addColumn<bool>("startFirst");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");

        // Starting from a list saves the settings and opens the session inside the load, and saves
        // the playlist state afterwards.
        QTest::newRow("start from a list")
            << false << "play A from the list"
            << (loadLines(QStringLiteral("A")) << QStringLiteral("Successfully saved playlist state with 3 songs"));
        // A failed load saves no settings and opens no session, yet the queue given with the song
        // is still saved.
        QTest::newRow("failed load: placeholder, no settings, no session, queue saved")
            << false << "play broken"
            << QStringList{QStringLiteral("[Player] loadAndPlaySong called for: Broken"),
                           QStringLiteral("[Player] Loading song into memory (Size: 3 bytes)"),
                           QStringLiteral("[Player] ERROR loading audio file: undecodable data"),
                           QStringLiteral("Successfully saved playlist state with 2 songs")};
        // Preparing a song prints only its two preparing lines: no settings save, no playlist
        // save, no session.
        QTest::newRow("prepare: nothing saved, no session")
            << false << "prepare"
            << QStringList{QStringLiteral("[Player] Preparing song in memory (Size: 8 bytes)"),
                           QStringLiteral("[Player] Prepared song for playback: A at position 12.5")};
        // A pause saves the settings first and then flushes the 5 s listened since startA.
        QTest::newRow("pause") << true << "pause" << QStringList{QStringLiteral("Successfully saved settings"), flushedFive};
        QTest::newRow("pause and resume")
            << true << "pause and resume"
            << QStringList{QStringLiteral("Successfully saved settings"), flushedFive,
                           QStringLiteral("[Statistics] Resuming existing session for: A")};
        // Resuming a song that is already playing prints nothing at all, so no session is reopened
        // and no seconds are flushed twice.
        QTest::newRow("resume while playing changes nothing") << true << "resume" << QStringList{};
        // A manual next closes A's session with a partial save before choosing index 1, then loads
        // B like any start.
        QTest::newRow("manual next")
            << true << "next"
            << (QStringList{QStringLiteral("[Player] nextSong called, fromAutoComplete: false, currentMode: sequence"),
                            QStringLiteral("[Statistics] savePartialSession called"), flushedFive,
                            QStringLiteral("[Player] Sequence mode: index 0 -> 1"),
                            QStringLiteral("[Player] Next song selected: B")}
                << loadLines(QStringLiteral("B")));
        // From index 0 in sequence mode, previous wraps to the last index, 2, so C is loaded.
        QTest::newRow("previous wraps to the last")
            << true << "previous"
            << (QStringList{QStringLiteral("[Player] previousSong called, currentMode: sequence"),
                            QStringLiteral("[Statistics] savePartialSession called"), flushedFive,
                            QStringLiteral("[Player] Sequence mode: index 0 -> 2"),
                            QStringLiteral("[Player] Previous song selected: C")}
                << loadLines(QStringLiteral("C")));
        QTest::newRow("end of file") << true << "end" << endOfFileLines(true);
        QTest::newRow("unsuccessful end of file") << true << "failed end" << endOfFileLines(false);
        QTest::newRow("stop") << true << "stop"
                              << QStringList{QStringLiteral("[Statistics] savePartialSession called"), flushedFive};
        // A remote stop saves the settings before closing the session, unlike a local stop, which
        // saves none.
        QTest::newRow("remote stop")
            << true << "remote stop"
            << QStringList{QStringLiteral("Successfully saved settings"), QStringLiteral("[Statistics] savePartialSession called"),
                           flushedFive};
        // Play after a remote stop opens a new session for the same song A instead of resuming the
        // closed one.
        QTest::newRow("remote stop, then play: a new session")
            << true << "remote stop, then play"
            << QStringList{QStringLiteral("Successfully saved settings"), QStringLiteral("[Statistics] savePartialSession called"),
                           flushedFive, QStringLiteral("[Statistics] Starting new session for restored song: A"),
                           QStringLiteral("[Statistics] startPlayingSession called for: A")};
        // A finish that arrives after a remote stop prints the delegate line only: no completion,
        // no advance to B.
        QTest::newRow("end of file that was on its way at a remote stop")
            << true << "remote stop, then end"
            << QStringList{QStringLiteral("Successfully saved settings"), QStringLiteral("[Statistics] savePartialSession called"),
                           flushedFive, QStringLiteral("[Player] audioPlayerDidFinishPlaying delegate called. Flag: true")};
        // A decode error flushes the listened seconds without saving the settings.
        QTest::newRow("decode error pauses the session")
            << true << "decode error" << QStringList{QStringLiteral("Audio player decode error: boom"), flushedFive};
        QTest::newRow("seek saves nothing") << true << "seek" << QStringList{};
        // Pausing saves the settings once; the seek while paused saves them a second time with the
        // new position.
        QTest::newRow("seek while paused saves the position")
            << true << "pause and seek"
            << QStringList{QStringLiteral("Successfully saved settings"), flushedFive,
                           QStringLiteral("Successfully saved settings")};
        // Changing the volume and toggling the mode each save the settings once and touch no
        // session.
        QTest::newRow("volume") << true << "volume" << QStringList{QStringLiteral("Successfully saved settings")};
        QTest::newRow("play mode") << true << "toggle mode" << QStringList{QStringLiteral("Successfully saved settings")};
    }
    void eventsHappenInOrder()
    {
        QFETCH(bool, startFirst);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        if (startFirst)
            startA();
        // Capturing starts after startA, so only the lines printed by the action itself are
        // compared.
        ConsoleCapture console;
        runAction(action);
        QCOMPARE(events(console.lines()), expected);
    }

    // Starts B, the middle of the queue, to show that both the settings document and the playlist
    // document record where playback is.
    void startingASongWritesTheDocuments()
    {
        f->player->playSong(f->queue[1], f->queue);
        const QJsonObject settings = readDocument(AppSettingsManager::fileName);
        QCOMPARE(settings.value(QStringLiteral("lastPlayedSongPath")).toString(), f->queue[1].filePath());
        QCOMPARE(settings.value(QStringLiteral("lastPlayedPosition")).toDouble(), 0.0);
        const QJsonObject queue = readDocument(PlaylistStateManager::fileName);
        QCOMPARE(queue.value(QStringLiteral("currentIndex")).toInt(), 1);
        QCOMPARE(queue.value(QStringLiteral("songPaths")).toArray().size(), 3);
        QCOMPARE(queue.value(QStringLiteral("songPaths")).toArray().at(2).toString(), f->queue[2].filePath());
        QVERIFY(f->player->isPlaying());
        QVERIFY(f->player->isProgressTimerActive());
        // A fresh audio player gets prepareToPlay and then play, and nothing else.
        QCOMPARE(f->factory.last()->calls, (QStringList{QStringLiteral("prepareToPlay"), QStringLiteral("play")}));
        // 0.7 is the volume the controller starts with when the settings hold no other value.
        QCOMPARE(f->factory.last()->volume(), 0.7f);
        QCOMPARE(f->totals().totalPlayCount, 1);

        // Moving on changes the last-played song but not the saved queue.
        f->player->nextSong(false);
        // nextSong rewrites lastPlayedSongPath to C, while the playlist document keeps index 1
        // from the playSong that saved it.
        QCOMPARE(readDocument(AppSettingsManager::fileName).value(QStringLiteral("lastPlayedSongPath")).toString(),
                 f->queue[2].filePath());
        QCOMPARE(readDocument(PlaylistStateManager::fileName).value(QStringLiteral("currentIndex")).toInt(), 1);
    }

    // At quit the statistics fold the running session by themselves; taking the player down
    // afterwards records and saves nothing more.
    void quittingLeavesTheSessionToTheStatistics()
    {
        startA();
        // The statistics handle the app's end before the controller is destroyed, as at a real
        // quit.
        f->statistics.handleAppTermination();
        // A snapshot of the settings bytes, empty when the file does not exist, so destroying the
        // controller can be shown to write nothing.
        const QByteArray settingsBefore = QFile(f->env.documentsFolder() + QStringLiteral("/AppSettings.json")).exists()
                                              ? readFile(f->env.documentsFolder() + QStringLiteral("/AppSettings.json"))
                                              : QByteArray();
        ConsoleCapture console;
        // Destroying the controller while capturing must print no line at all, not even the
        // filtered kinds.
        f->player.reset();
        QCOMPARE(console.lines(), QStringList());
        // The session the statistics closed at termination is still theirs: destroying the
        // controller does not clear it.
        QVERIFY(f->statistics.currentSession().has_value());
        QCOMPARE(readFile(f->env.documentsFolder() + QStringLiteral("/AppSettings.json")), settingsBefore);
    }

    void pauseSavesThePublishedPosition()
    {
        startA();
        f->factory.last()->position = 12.0;
        // Publishes 12.0 as the current time, as a tick of the progress timer would.
        f->player->updateProgress(); // the progress timer's tick
        f->factory.last()->position = 12.8; // the audio moved on since
        // The pause saves and keeps the last published time, 12.0, not the 12.8 the audio has
        // reached since.
        f->player->pause();
        QCOMPARE(f->player->currentTime(), 12.0);
        QCOMPARE(readDocument(AppSettingsManager::fileName).value(QStringLiteral("lastPlayedPosition")).toDouble(), 12.0);
        QVERIFY(!f->player->isProgressTimerActive());
        // Pausing clears the session's start date, so no more seconds are counted, but keeps the
        // session itself for a later resume.
        QVERIFY(!f->statistics.sessionStartDate().has_value());
        QVERIFY(f->statistics.currentSession().has_value());

        f->factory.last()->position = 20.0;
        // The progress timer is stopped at the pause, and a direct call while paused does not
        // change the published time either.
        f->player->updateProgress(); // a tick while paused changes nothing
        QCOMPARE(f->player->currentTime(), 12.0);
    }

    void resumeWhilePlayingLosesNoSeconds()
    {
        startA();
        // The start date of the running session, which a resume while playing must leave alone so
        // no seconds are lost or counted twice.
        const auto sessionClock = f->statistics.sessionStartDate();
        f->clock.advance(3000);
        f->player->resume();
        // play was called once, at the start; the resume while playing does not call it again.
        QCOMPARE(f->factory.last()->calls.count(QStringLiteral("play")), 1);
        QCOMPARE(f->statistics.sessionStartDate(), sessionClock);
        QVERIFY(f->player->isProgressTimerActive());
        f->player->pause();
        // The 5 s of startA plus the 3 s advanced before the resume, all counted as one stretch
        // because the resume changed nothing.
        QCOMPARE(f->totals().totalDuration, 8); // 5 s before the resume and 3 s after it
    }

    void pauseWithoutCurrentSongStillPausesTheSession()
    {
        // prepareSong creates an audio player but does not set the current song, which this test
        // needs.
        f->player->prepareSong(f->queue[0], 0.0); // a player, but no current song
        // Removing the settings file makes its absence after the pause prove that nothing was
        // saved.
        QFile::remove(Paths::documentFile(AppSettingsManager::fileName));
        ConsoleCapture console;
        f->player->pause();
        QVERIFY(!QFile::exists(Paths::documentFile(AppSettingsManager::fileName)));
        // That line does not pass the events() filter, so the raw captured lines are searched.
        QVERIFY(console.lines().contains(
            QStringLiteral("[Statistics] updatePlayingDuration: no current session or startDate")));
    }

    // Three rows act on a fresh controller that has never loaded anything; "after stop" first
    // starts A and stops it, which destroys its audio player.
    void transportWithoutAudioPlayerChangesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("before any song") << "resume";
        QTest::newRow("pause") << "pause";
        QTest::newRow("toggle") << "toggle";
        QTest::newRow("after stop") << "stop, then resume";
    }
    void transportWithoutAudioPlayerChangesNothing()
    {
        QFETCH(QString, operation);
        // Only the "stop, then resume" row needs a song to have played and been stopped first.
        if (operation.startsWith(QLatin1String("stop"))) {
            startA();
            f->player->stop();
        }
        // Taken after any setup, so the comparison shows that the operation itself opened no
        // session.
        const qint64 plays = f->totals().totalPlayCount;
        ConsoleCapture console;
        // "resume" and "stop, then resume" both end in "resume"; "toggle" is the only row that
        // falls through to togglePlayPause.
        if (operation.endsWith(QLatin1String("resume")))
            f->player->resume();
        else if (operation == QLatin1String("pause"))
            f->player->pause();
        else
            f->player->togglePlayPause();
        QVERIFY(events(console.lines()).isEmpty());
        QVERIFY(!f->player->isPlaying());
        QVERIFY(!f->player->isProgressTimerActive());
        QCOMPARE(f->totals().totalPlayCount, plays);
    }

    void stopKeepsSongAndDurationAndClearsNowPlaying()
    {
        startA();
        f->factory.last()->position = 40;
        f->player->updateProgress();
        // A QPointer becomes null when the fake player is deleted, which is how the test sees that
        // stop destroys the audio player.
        QPointer<FakeAudioPlayer> audio = f->factory.last();
        f->player->stop();
        QVERIFY(audio.isNull());
        QVERIFY(!f->player->hasAudioPlayer());
        QCOMPARE(f->player->currentSong()->id(), f->queue[0].id());
        // After a stop the song and its duration remain, but the position is back at 0 and the
        // now-playing information is gone.
        QCOMPARE(f->player->duration(), 200.0);
        QCOMPARE(f->player->currentTime(), 0.0);
        QVERIFY(!f->nowPlaying.nowPlayingInfo().has_value());
        QVERIFY(!f->statistics.currentSession().has_value());
        // Only the 5 s on the fake clock count; the 40 s position of the audio plays no part in
        // the total.
        QCOMPARE(f->totals().totalDuration, 5);
    }

    // Targets are clamped to the song's 200 s: 500 gives 200, -3 gives 0, and NaN gives 0. Without
    // an audio player, after a stop, 50 s is still taken.
    void seekKeepsInsideTheSong_data()
    {
        QTest::addColumn<bool>("withPlayer");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside") << true << 30.5 << 30.5;
        QTest::newRow("beyond the end") << true << 500.0 << 200.0;
        QTest::newRow("before the start") << true << -3.0 << 0.0;
        QTest::newRow("not a number") << true << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("without an audio player") << false << 50.0 << 50.0;
    }
    void seekKeepsInsideTheSong()
    {
        QFETCH(bool, withPlayer);
        QFETCH(double, target);
        QFETCH(double, expected);
        startA();
        if (!withPlayer)
            f->player->stop();
        // Recorded before the seek so the test can check that seeking neither starts nor pauses
        // playback.
        const bool wasPlaying = f->player->isPlaying();
        QSignalSpy seeked(&f->nowPlaying, &NowPlayingCenter::seeked);
        f->player->seek(target);
        QCOMPARE(f->player->currentTime(), expected);
        if (withPlayer)
            QCOMPARE(f->factory.last()->position, expected);
        QCOMPARE(f->player->isPlaying(), wasPlaying);
        // Every seek announces itself exactly once to the now-playing centre, with or without an
        // audio player.
        QCOMPARE(seeked.size(), 1);
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->elapsedTime, expected);
    }

    // Volumes are clamped to 0..1 before they reach the controller, the audio player and the
    // settings document.
    void volumeIsClampedAndSaved_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<float>("expected");
        QTest::newRow("too loud") << 1.5f << 1.0f;
        QTest::newRow("negative") << -0.2f << 0.0f;
        QTest::newRow("inside") << 0.25f << 0.25f;
    }
    void volumeIsClampedAndSaved()
    {
        QFETCH(float, volume);
        QFETCH(float, expected);
        startA();
        f->player->setVolume(volume);
        QCOMPARE(f->player->volume(), expected);
        QCOMPARE(f->factory.last()->volume(), expected);
        // The document stores a double; converting back to float compares exactly, since 1.0, 0.0
        // and 0.25 are exact in both types.
        QCOMPARE(float(readDocument(AppSettingsManager::fileName).value(QStringLiteral("volume")).toDouble()), expected);
    }

    // The stored text must match a mode name exactly, case included; anything else, such as
    // "repeat" or "Shuffle", falls back to sequence.
    void constructionReadsModeAndVolume_data()
    {
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<QString>("mode");
        QTest::newRow("shuffle") << "shuffle" << "shuffle";
        QTest::newRow("singleLoop") << "singleLoop" << "singleLoop";
        QTest::newRow("unknown text") << "repeat" << "sequence";
        QTest::newRow("wrong case") << "Shuffle" << "sequence";
    }
    void constructionReadsModeAndVolume()
    {
        QFETCH(QString, storedMode);
        QFETCH(QString, mode);
        // Written before makePlayer so the new controller reads them at construction; 1.7 is
        // deliberately above the range setVolume allows.
        f->settings.setPlayMode(storedMode);
        f->settings.setVolume(1.7f);
        f->makePlayer();
        QCOMPARE(f->player->playModeText(), mode);
        QCOMPARE(f->player->volume(), 1.7f); // taken unclamped ...
        f->player->playSong(f->queue[0], f->queue);
        QCOMPARE(f->factory.last()->volume(), 1.0f); // ... but the audio player goes no higher than 1
        QCOMPARE(f->nowPlaying.volume(), 1.0);
    }

    // Starting from sequence, three toggles pass singleLoop, shuffle and sequence again; each
    // toggle writes the new mode to the settings file at once.
    void togglePlayModeCyclesAndSaves()
    {
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            f->player->togglePlayMode();
            seen << f->player->playModeText()
                 << readDocument(AppSettingsManager::fileName).value(QStringLiteral("playMode")).toString();
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("singleLoop"), QStringLiteral("singleLoop"),
                                    QStringLiteral("shuffle"), QStringLiteral("shuffle"),
                                    QStringLiteral("sequence"), QStringLiteral("sequence")}));
    }

    // ---- Loading ---------------------------------------------------------------------------

    void loadingRule_data()
    {
        // Rows sit on both sides of 100 MiB, which is 104857600 bytes. Files that are not empty
        // and are smaller than that are loaded into memory with the extension as a type hint, case
        // kept, or "mp3" without one. That size and larger, or an empty file, are streamed from
        // the path.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("size"); // -1: the path is a folder
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("line");

        QTest::newRow("small file") << "a.flac" << qint64(8) << true << "flac"
                                    << "[Player] Loading song into memory (Size: 8 bytes)";
        QTest::newRow("upper-case extension") << "b.FLAC" << qint64(8) << true << "FLAC"
                                              << "[Player] Loading song into memory (Size: 8 bytes)";
        QTest::newRow("no extension") << "c" << qint64(8) << true << "mp3"
                                      << "[Player] Loading song into memory (Size: 8 bytes)";
        QTest::newRow("just below 100 MiB") << "d.mp3" << qint64(104857599) << true << "mp3"
                                            << "[Player] Loading song into memory (Size: 104857599 bytes)";
        QTest::newRow("100 MiB") << "e.mp3" << qint64(104857600) << false << ""
                                 << "[Player] Streaming song from disk (Size: 104857600 bytes)";
        QTest::newRow("empty file") << "f.mp3" << qint64(0) << false << ""
                                    << "[Player] Streaming song from disk (Size: 0 bytes)";
    }
    void loadingRule()
    {
        QFETCH(QString, fileName);
        QFETCH(qint64, size);
        QFETCH(bool, inMemory);
        QFETCH(QString, hint);
        QFETCH(QString, line);
        // The empty-file row writes no bytes at all; every other row starts from the 8-byte "FAKE
        // 200".
        Song song = f->song(QStringLiteral("S"), size == 0 ? QByteArray() : QByteArray("FAKE 200"), fileName);
        if (size > 8) {
            QFile file(song.filePath());
            // Growing the file keeps "FAKE 200" at its start and pads the rest, which lets the
            // size cross the limit without writing real data.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(size)); // sparse: no real disk use
        }
        ConsoleCapture console;
        f->player->playSong(song, {song});
        // On failure, the message shows every captured line so the actual loading line can be
        // read.
        QVERIFY2(console.lines().contains(line), qPrintable(console.lines().join(QLatin1Char('\n'))));
        // The first request is the song's own load, because the controller is fresh and nothing
        // was requested before.
        const FakeAudioPlayerFactory::Request request = f->factory.requests.first();
        QCOMPARE(request.inMemory, inMemory);
        if (inMemory) {
            QCOMPARE(request.typeHint, hint);
            QCOMPARE(request.size, size);
        } else {
            QCOMPARE(request.filePath, song.filePath());
        }
    }

    // A FIFO would block the opening until something writes to it; a folder or a device is no
    // song either. They are refused before anything opens them, as a missing file is.
    void onlyRegularFilesAreOpened_data()
    {
        // Each kind of path that is not a regular file is tried both through playSong and through
        // a prepare, as a restore at launch would do.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("prepare"); // else played
        for (const char *kind : {"fifo", "folder", "device"}) {
            QTest::addRow("%s, played", kind) << kind << false;
            QTest::addRow("%s, prepared at start", kind) << kind << true;
        }
    }
    void onlyRegularFilesAreOpened()
    {
        QFETCH(QString, kind);
        QFETCH(bool, prepare);
        // The FIFO and the folder are made at this path in the music folder; the device row uses
        // /dev/zero instead.
        QString path = f->env.root() + QStringLiteral("/music/special.flac");
        std::optional<FifoFixture> fifo;
        if (kind == QLatin1String("fifo")) {
            fifo.emplace(path);
            QVERIFY(fifo->isValid());
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            path = QStringLiteral("/dev/zero");
        }
        // A 3 s song, so the placeholder that replaces it in the played rows can be recognised by
        // its length.
        const Song song(QStringLiteral("Special"), {}, {}, 0, 0, {}, 3.0, path, Song::defaultCover);
        ConsoleCapture console;
        if (prepare) {
            // Set before the prepare, as the restore does, so the prepare has a current song.
            f->player->setCurrentSong(song);
            f->player->prepareSong(song, 1.0);
        } else {
            f->player->playSong(song, {song});
        }
        // If the fixture reports a released reader, the controller opened the FIFO, which would
        // have blocked.
        if (fifo)
            QVERIFY2(!fifo->releasedAReader(), "the FIFO was opened");
        const QString reason = QStringLiteral("The file \"%1\" is not a regular file.").arg(path);
        const QStringList lines = events(console.lines());
        if (prepare) {
            QCOMPARE(lines, QStringList{QStringLiteral("[Player] Error preparing audio file: ") + reason});
            QVERIFY(!f->player->hasAudioPlayer());
        } else {
            // Only the first two filtered lines are compared; what follows belongs to the silent
            // placeholder that starts instead.
            QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("[Player] loadAndPlaySong called for: Special"),
                                                   QStringLiteral("[Player] ERROR loading audio file: ") + reason}));
            QCOMPARE(f->player->duration(), 3.0); // the silent placeholder of the song's length
            QVERIFY(f->player->isPlaying());
        }
        // Only the silent clip was asked for, from memory.
        for (const FakeAudioPlayerFactory::Request &request : std::as_const(f->factory.requests))
            QVERIFY(request.inMemory && request.size == SilentClip::wave().size());
    }

    void relativePathsResolveInTheDocumentsFolder()
    {
        // The song's path "Music/a.mp3" is relative, and its file exists only under the documents
        // folder.
        QDir().mkpath(f->env.documentsFolder() + QStringLiteral("/Music"));
        QFile file(f->env.documentsFolder() + QStringLiteral("/Music/a.mp3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("FAKE 100");
        file.close();
        const Song song(QStringLiteral("Rel"), {}, {}, 0, 0, {}, 100.0, QStringLiteral("Music/a.mp3"), Song::defaultCover);
        f->player->playSong(song);
        // 100.0 comes from the "FAKE 100" content, which shows the relative path was resolved to
        // that file.
        QCOMPARE(f->player->duration(), 100.0);
        // The settings keep the relative path as given, not the resolved absolute one.
        QCOMPARE(readDocument(AppSettingsManager::fileName).value(QStringLiteral("lastPlayedSongPath")).toString(),
                 QStringLiteral("Music/a.mp3"));
    }

    void streamWithoutLengthUsesTheSongs()
    {
        // "FAKE 0" makes the audio report no length, so the controller falls back to the song's
        // 215 s.
        const Song song = f->song(QStringLiteral("Adts"), "FAKE 0", QStringLiteral("x.aac"), 215.0);
        f->player->playSong(song);
        QCOMPARE(f->player->duration(), 215.0);
    }

    // Expected loop counts of the silent placeholder: 215 s gives 2150; 0.3 s gives 2, because the
    // row's computed count falls just below three; no length or NaN give 0; an endless song
    // saturates at the largest int.
    void placeholderPlaysForTheSongsLength_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("loops");
        QTest::newRow("215 s") << 215.0 << 2150;
        QTest::newRow("0.3 s is just below three tenths") << 0.3 << 2;
        QTest::newRow("no length") << 0.0 << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("endless") << std::numeric_limits<double>::infinity() << std::numeric_limits<int>::max();
    }
    void placeholderPlaysForTheSongsLength()
    {
        QFETCH(double, duration);
        QFETCH(int, loops);
        const Song broken = f->song(QStringLiteral("Broken"), "BAD", {}, duration);
        // A one-song queue, so the end of the placeholder plays the same song again.
        f->player->playSong(broken, {broken});
        FakeAudioPlayer *silent = f->factory.last();
        QVERIFY(silent);
        QCOMPARE(silent->numberOfLoops(), loops);
        // The placeholder is only played, with no prepareToPlay before it.
        QCOMPARE(silent->calls, QStringList{QStringLiteral("play")});
        QVERIFY(f->player->isPlaying());
        QVERIFY(f->player->isProgressTimerActive());
        QCOMPARE(f->player->currentSong()->id(), broken.id());
        if (!std::isnan(duration))
            QCOMPARE(f->player->duration(), duration);
        // The placeholder opens no statistics session and saves no last-played song, since nothing
        // was really loaded.
        QVERIFY(!f->statistics.currentSession().has_value());
        QVERIFY(!readDocument(AppSettingsManager::fileName).contains(QStringLiteral("lastPlayedSongPath")));

        // Its end reaches the end-of-file handling like any file's.
        silent->finish(true);
        QCoreApplication::processEvents();
        QCOMPARE(f->player->currentSong()->id(), broken.id()); // one-song queue: the same again
        // The same song was loaded again, so a new audio player replaced the finished placeholder.
        QVERIFY(f->factory.last() != silent);
    }

    void failedLoadWithoutPlaceholderSilencesTheOldSong()
    {
        startA();
        QPointer<FakeAudioPlayer> old = f->factory.last();
        // Makes the silent clip fail as well, so the broken song has no placeholder to fall back
        // on.
        f->factory.silentClipFails = true;
        const Song broken = f->song(QStringLiteral("Broken"), "BAD");
        ConsoleCapture console;
        f->player->playSong(broken, {broken});
        QVERIFY(console.lines().contains(QStringLiteral("Error creating silent player: undecodable data")));
        // A failed load without a placeholder still destroys A's audio player instead of leaving
        // it sounding.
        QVERIFY(old.isNull());
        QVERIFY(!f->player->hasAudioPlayer());
        QVERIFY(!f->player->isPlaying());
        QVERIFY(!f->player->isProgressTimerActive());
        QCOMPARE(f->player->currentSong()->id(), broken.id());
        // The now-playing centre shows a playback rate of 0 because nothing plays.
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->playbackRate, 0.0);
    }

    // Prepare positions are clamped like seeks: -5 and NaN give 0, and 500 gives the 200 s length.
    void prepareSongPutsTheSongAtThePosition_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside") << 12.5 << 12.5;
        QTest::newRow("negative") << -5.0 << 0.0;
        QTest::newRow("beyond the end") << 500.0 << 200.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }
    void prepareSongPutsTheSongAtThePosition()
    {
        QFETCH(double, position);
        QFETCH(double, expected);
        // prepareSong does not set the current song, so a restore sets it first.
        f->player->setCurrentSong(f->queue[0]);
        f->player->prepareSong(f->queue[0], position);
        QCOMPARE(f->player->currentTime(), expected);
        QCOMPARE(f->player->duration(), 200.0);
        QVERIFY(f->player->hasAudioPlayer());
        QVERIFY(f->nowPlaying.isAudioLoaded());
        QVERIFY(!f->player->isPlaying());
        QVERIFY(!f->player->isProgressTimerActive());
        QVERIFY(!f->statistics.currentSession().has_value());
        // A prepare saves no settings, since the fresh environment has no settings file and none
        // is written.
        QVERIFY(!QFile::exists(Paths::documentFile(AppSettingsManager::fileName)));
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->playbackRate, 0.0);
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->elapsedTime, expected);
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->duration, 200.0);
        // The file was opened to tell that it plays and how long it is, and let go of at once.
        QCOMPARE(f->factory.players.size(), 1);
        QVERIFY(f->factory.players.first().isNull());

        // A restored song opens its session at the first resume, from the position.
        ConsoleCapture console;
        // The first toggle after a restore builds a second audio player, prepares it and plays it
        // from the restored position, and opens a new session.
        f->player->togglePlayPause();
        QVERIFY(f->player->isPlaying());
        QCOMPARE(f->factory.players.size(), 2);
        QCOMPARE(f->factory.last()->calls, (QStringList{QStringLiteral("prepareToPlay"), QStringLiteral("play")}));
        QCOMPARE(f->factory.last()->position, expected);
        QVERIFY(console.lines().contains(QStringLiteral("[Statistics] Starting new session for restored song: A")));
    }

    // The restored song has no audio player until it is first played: what is done to it before
    // then reaches the audio player that the first play makes.
    void theRestoredSongGetsItsAudioPlayerWhenFirstPlayed_data()
    {
        // before is the operation done to the restored song before its first play; start is the
        // position that play must start from; saved is the position written to the settings by
        // that operation.
        QTest::addColumn<QString>("before");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("saved"); // -1: nothing saved before the play
        QTest::newRow("played as it was restored") << "" << 12.5 << -1.0;
        QTest::newRow("seeked while paused") << "seek" << 30.0 << 30.0;
        QTest::newRow("seeked past the end") << "seek past the end" << 200.0 << 200.0;
        QTest::newRow("paused from outside") << "pause" << 12.5 << 12.5;
        QTest::newRow("stopped from outside") << "remote stop" << 0.0 << 0.0;
        QTest::newRow("volume set") << "volume" << 12.5 << -1.0;
    }
    void theRestoredSongGetsItsAudioPlayerWhenFirstPlayed()
    {
        QFETCH(QString, before);
        QFETCH(double, start);
        QFETCH(double, saved);
        // Builds the state a launch restore leaves: the queue, index 1, B as current song,
        // prepared at 12.5 s.
        f->player->setCurrentPlaylist(f->queue);
        f->player->setCurrentIndex(1);
        f->player->setCurrentSong(f->queue[1]);
        f->player->prepareSong(f->queue[1], 12.5);
        // Removed so that the settings file exists afterwards only if the before operation saved
        // it.
        QFile::remove(Paths::documentFile(AppSettingsManager::fileName));
        if (before == QLatin1String("seek"))
            f->player->seek(30.0);
        else if (before == QLatin1String("seek past the end"))
            f->player->seek(500.0);
        else if (before == QLatin1String("pause"))
            emit f->commands.pauseCommand();
        else if (before == QLatin1String("remote stop"))
            emit f->commands.stopCommand();
        else if (before == QLatin1String("volume"))
            f->player->setVolume(0.25f);
        // None of the before operations opens the file again; the only player so far is the one
        // from the prepare.
        QCOMPARE(f->factory.players.size(), 1); // only the opening at the restore
        QCOMPARE(f->player->currentTime(), start);
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->elapsedTime, start);
        QVERIFY(!f->player->isPlaying());
        QVERIFY(f->nowPlaying.isAudioLoaded());
        const QJsonObject settings = readDocument(AppSettingsManager::fileName);
        if (saved < 0) {
            QVERIFY(!settings.contains(QStringLiteral("lastPlayedSongPath")));
        } else {
            QCOMPARE(settings.value(QStringLiteral("lastPlayedSongPath")).toString(), f->queue[1].filePath());
            QCOMPARE(settings.value(QStringLiteral("lastPlayedPosition")).toDouble(), saved);
        }

        ConsoleCapture console;
        // The first play through the remote command loads B from the position reached, as the
        // restored-song lines show.
        emit f->commands.playCommand();
        QCOMPARE(events(console.lines()),
                 (QStringList{QStringLiteral("[Player] Loading song into memory (Size: 8 bytes)"),
                              QStringLiteral("[Player] Restored song loaded: B at position ") + Console::formatDouble(start),
                              QStringLiteral("[Statistics] Starting new session for restored song: B"),
                              QStringLiteral("[Statistics] startPlayingSession called for: B")}));
        FakeAudioPlayer *audio = f->factory.last();
        QCOMPARE(f->factory.players.size(), 2);
        QCOMPARE(audio->calls, (QStringList{QStringLiteral("prepareToPlay"), QStringLiteral("play")}));
        QCOMPARE(audio->position, start);
        // A volume set before the first play reaches the audio player made at that play; otherwise
        // it gets the default 0.7.
        QCOMPARE(audio->volume(), before == QLatin1String("volume") ? 0.25f : 0.7f);
        QVERIFY(f->player->isPlaying());
        QVERIFY(!f->player->isStopped());
        QVERIFY(f->player->isProgressTimerActive());
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->playbackRate, 1.0);
        QCOMPARE(f->player->currentIndex(), 1);
        QCOMPARE(f->player->currentPlaylist(), f->queue);

        // From here on it is the song's audio player, as for a song started from a list.
        audio->position = 40.0;
        f->player->updateProgress();
        f->player->pause();
        QVERIFY(!audio->playing);
        QCOMPARE(readDocument(AppSettingsManager::fileName).value(QStringLiteral("lastPlayedPosition")).toDouble(), 40.0);
        // Resume reuses the second audio player, as the unchanged player count shows; only the
        // next song creates a third.
        f->player->resume();
        QCOMPARE(f->factory.players.size(), 2);
        QVERIFY(audio->playing);
        f->player->nextSong(false);
        QCOMPARE(f->player->currentSong()->id(), f->queue[2].id());
        QCOMPARE(f->factory.players.size(), 3);
    }

    // A file gone between the launch and the first play: the restore fails then as it would have
    // failed at launch, and nothing is loaded.
    void aRestoredSongWhoseFileWentAwayLoadsNothing()
    {
        const Song gone = f->song(QStringLiteral("Gone"));
        f->player->setCurrentSong(gone);
        // The prepare opens the file while it still exists; the file is removed only afterwards.
        f->player->prepareSong(gone, 12.5);
        QVERIFY(QFile::remove(gone.filePath()));
        QFile::remove(Paths::documentFile(AppSettingsManager::fileName));
        ConsoleCapture console;
        // With the file gone, the first play prints only the missing-file error: no placeholder,
        // no session, no save.
        f->player->togglePlayPause();
        QCOMPARE(events(console.lines()),
                 QStringList{QStringLiteral("[Player] ERROR loading audio file: The file \"%1\" does not exist.")
                                 .arg(gone.filePath())});
        QVERIFY(!f->player->hasAudioPlayer());
        QVERIFY(!f->nowPlaying.isAudioLoaded());
        QVERIFY(!f->player->isPlaying());
        QVERIFY(!f->player->isProgressTimerActive());
        QVERIFY(!f->statistics.currentSession().has_value());
        QVERIFY(!QFile::exists(Paths::documentFile(AppSettingsManager::fileName)));
        QCOMPARE(f->player->currentSong()->id(), gone.id());
        // The position of the restore stays 12.5 s, although nothing could be loaded.
        QCOMPARE(f->player->currentTime(), 12.5);
        QCOMPARE(f->factory.players.size(), 1); // only the opening at the restore
        // Still no audio player, so a resume cannot start anything.
        f->player->resume();
        QVERIFY(!f->player->isPlaying());
    }

    // A seek while paused leaves the song at the new position, which is saved as a pause saves it;
    // while playing, the next pause saves where the song is then.
    void aSeekIsSavedOnlyWhilePaused_data()
    {
        // saved is the position expected in the settings after the seek. While playing it is still
        // the 0 written at the start; the stop row expects the 30 that its pause saved, because
        // the seek after the stop does not save.
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("saved");
        QTest::newRow("playing") << "playing" << 50.0 << 0.0;
        QTest::newRow("paused") << "paused" << 50.0 << 50.0;
        QTest::newRow("paused, past the end") << "paused" << 500.0 << 200.0;
        QTest::newRow("paused, before the start") << "paused" << -3.0 << 0.0;
        QTest::newRow("paused by a decode error") << "decode error" << 50.0 << 50.0;
        QTest::newRow("stopped from outside") << "remote stop" << 50.0 << 50.0;
        QTest::newRow("no audio player") << "stop" << 50.0 << 30.0;
    }
    void aSeekIsSavedOnlyWhilePaused()
    {
        QFETCH(QString, state);
        QFETCH(double, target);
        QFETCH(double, saved);
        startA();
        f->factory.last()->position = 30.0;
        // Publishes 30 s, which the pause in the stop row saves before the audio player goes.
        f->player->updateProgress();
        if (state == QLatin1String("stop")) {
            f->player->pause(); // saves 30
            f->player->stop();
        } else if (state != QLatin1String("playing")) {
            // "paused" maps to the runAction "pause"; the other states are runAction names
            // themselves.
            runAction(state == QLatin1String("paused") ? QStringLiteral("pause") : state);
        }
        // The seek targets are clamped before saving: 500 gives 200 and -3 gives 0, as the paused
        // rows expect.
        f->player->seek(target);
        const QJsonObject settings = readDocument(AppSettingsManager::fileName);
        QCOMPARE(settings.value(QStringLiteral("lastPlayedSongPath")).toString(), f->queue[0].filePath());
        QCOMPARE(settings.value(QStringLiteral("lastPlayedPosition")).toDouble(), saved);
    }

    void failedPrepareLeavesNoAudioPlayer()
    {
        startA();
        QPointer<FakeAudioPlayer> old = f->factory.last();
        const Song broken = f->song(QStringLiteral("Broken"), "BAD");
        ConsoleCapture console;
        // A failed prepare first destroys A's player, then reports the error as the last captured
        // line.
        f->player->prepareSong(broken, 3.0);
        QCOMPARE(console.lines().last(), QStringLiteral("[Player] Error preparing audio file: undecodable data"));
        QVERIFY(old.isNull());
        QVERIFY(!f->player->hasAudioPlayer());
        QVERIFY(!f->player->isPlaying());
        // Without an audio player, a resume leaves playback stopped.
        f->player->resume();
        QVERIFY(!f->player->isPlaying());
    }

    // ---- Callbacks ---------------------------------------------------------------------------

    void decodeErrorStopsListeningTime()
    {
        startA();
        FakeAudioPlayer *audio = f->factory.last();
        // An empty message is accepted; unknownDecodeErrorIsNamed shows how it is printed.
        audio->failDecoding(QString());
        QCoreApplication::processEvents();
        QVERIFY(!f->player->isPlaying());
        QVERIFY(!f->player->isProgressTimerActive());
        // After a decode error the audio player is kept, so a later toggle can resume the same
        // player.
        QVERIFY(f->player->hasAudioPlayer());
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->playbackRate, 0.0);
        QVERIFY(!f->statistics.isUpdateTimerActive());
        // The 20 s advanced here must not count: the 5 s before the error plus the 3 s after the
        // toggle make the 8 s checked at the end.
        f->clock.advance(20000); // nothing sounds: these seconds must not count
        f->player->togglePlayPause();
        QCOMPARE(audio->calls.last(), QStringLiteral("play"));
        QVERIFY(f->player->isPlaying());
        f->clock.advance(3000);
        f->player->stop();
        QCOMPARE(f->totals().totalDuration, 8);
    }

    void unknownDecodeErrorIsNamed()
    {
        startA();
        ConsoleCapture console;
        // No processEvents is run, so the line is printed at the failure itself; the empty message
        // becomes "Unknown error".
        f->factory.last()->failDecoding(QString());
        QCOMPARE(console.lines(), QStringList{QStringLiteral("Audio player decode error: Unknown error")});
    }

    void callbacksOfAReplacedPlayerAreIgnored_data()
    {
        // Each row queues one callback from A's player and then replaces that player before the
        // callback is handled.
        QTest::addColumn<bool>("endOfFile"); // else a decoding error
        QTest::newRow("end of file") << true;
        QTest::newRow("decode error") << false;
    }
    void callbacksOfAReplacedPlayerAreIgnored()
    {
        QFETCH(bool, endOfFile);
        startA();
        FakeAudioPlayer *old = f->factory.last();
        if (endOfFile)
            old->finish(true); // handled from the event loop ...
        else
            old->failDecoding(QStringLiteral("late"));
        // Without a list the current queue is kept, so C is found at index 2.
        f->player->playSong(f->queue[2]); // ... after the user started another song
        QCoreApplication::processEvents();
        QCOMPARE(f->player->currentSong()->id(), f->queue[2].id());
        QCOMPARE(f->player->currentIndex(), 2);
        QVERIFY(f->player->isPlaying());
        QVERIFY(f->player->isProgressTimerActive());
        // A's queued finish marks nothing completed, and C's session keeps running after it.
        QCOMPARE(f->totals().totalCompletedCount, 0);
        QVERIFY(f->statistics.sessionStartDate().has_value());
    }

    // ---- Queue and play modes --------------------------------------------------------------

    void moves_data()
    {
        // The expected values treat an index outside the queue as clamped into it: 7 in a queue of
        // 3 acts as 2, so next wraps to 0 and previous gives 1; -4 acts as 0, so next gives 1 and
        // previous wraps to 2.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("queueSize");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("move"); // next, previous, end, failed end
        QTest::addColumn<int>("expected"); // -2: any other position

        QTest::newRow("sequence next wraps") << "sequence" << 3 << 2 << "next" << 0;
        QTest::newRow("sequence next") << "sequence" << 3 << 0 << "next" << 1;
        QTest::newRow("sequence previous wraps") << "sequence" << 3 << 0 << "previous" << 2;
        QTest::newRow("sequence previous") << "sequence" << 3 << 2 << "previous" << 1;
        QTest::newRow("sequence end of the last") << "sequence" << 3 << 2 << "end" << 0;
        QTest::newRow("single loop next replays") << "singleLoop" << 3 << 1 << "next" << 1;
        QTest::newRow("single loop previous replays") << "singleLoop" << 3 << 1 << "previous" << 1;
        QTest::newRow("single loop end replays") << "singleLoop" << 3 << 1 << "end" << 1;
        // In single loop a failed end does not replay: it advances, here wrapping from the last
        // index, 2, to 0.
        QTest::newRow("single loop failed end advances") << "singleLoop" << 3 << 2 << "failed end" << 0;
        QTest::newRow("single loop failed end, one song") << "singleLoop" << 1 << 0 << "failed end" << 0;
        QTest::newRow("shuffle one song next") << "shuffle" << 1 << 0 << "next" << 0;
        QTest::newRow("shuffle one song previous") << "shuffle" << 1 << 0 << "previous" << 0;
        // With two songs, shuffle has only one index other than the current one, so the result is
        // determined.
        QTest::newRow("shuffle two songs next") << "shuffle" << 2 << 0 << "next" << 1;
        QTest::newRow("shuffle two songs previous") << "shuffle" << 2 << 1 << "previous" << 0;
        QTest::newRow("shuffle two songs end") << "shuffle" << 2 << 1 << "end" << 0;
        QTest::newRow("index beyond the queue, next") << "sequence" << 3 << 7 << "next" << 0;
        QTest::newRow("index beyond the queue, previous") << "sequence" << 3 << 7 << "previous" << 1;
        QTest::newRow("index beyond the queue, single loop") << "singleLoop" << 3 << 7 << "next" << 2;
        QTest::newRow("index beyond the queue, shuffle") << "shuffle" << 2 << 7 << "next" << 0;
        QTest::newRow("negative index, next") << "sequence" << 3 << -4 << "next" << 1;
        QTest::newRow("negative index, previous") << "sequence" << 3 << -4 << "previous" << 2;
        QTest::newRow("negative index, single loop") << "singleLoop" << 3 << -4 << "previous" << 0;
    }
    void moves()
    {
        QFETCH(QString, mode);
        QFETCH(int, queueSize);
        QFETCH(int, start);
        QFETCH(QString, move);
        QFETCH(int, expected);
        const QList<Song> queue = f->queue.mid(0, queueSize);
        // The first play needs a valid index, hence the clamp; the raw, possibly out-of-range
        // start is set afterwards.
        f->player->playSong(queue[std::clamp(start, 0, queueSize - 1)], queue);
        // Every row names a valid mode, so the optional from fromRawText is always filled here.
        setMode(*PlayModes::fromRawText(mode));
        f->player->setCurrentIndex(start);
        // Counted after the setup so each move is shown to create exactly one new audio player.
        const qsizetype loadsBefore = f->factory.players.size();

        if (move == QLatin1String("next"))
            f->player->nextSong(false);
        else if (move == QLatin1String("previous"))
            f->player->previousSong();
        else
            runAction(move);

        QCOMPARE(f->player->currentIndex(), expected);
        QCOMPARE(f->player->currentSong()->id(), queue[expected].id());
        QCOMPARE(f->player->playModeText(), mode);
        // Every move loads the chosen song anew and plays it from its start.
        QCOMPARE(f->factory.players.size(), loadsBefore + 1);
        QCOMPARE(f->player->currentTime(), 0.0);
        QVERIFY(f->player->isPlaying());
    }

    void shuffleNeverRepeatsTheCurrentPosition()
    {
        // Five songs, so each shuffle move has four other indexes to choose from.
        const QList<Song> queue{f->queue[0], f->queue[1], f->queue[2], f->song(QStringLiteral("D")),
                                f->song(QStringLiteral("E"))};
        f->player->playSong(queue[0], queue);
        setMode(PlayMode::shuffle);
        QSet<int> visited;
        // Alternates next and previous 200 times; each move must leave the current index and stay
        // inside the queue.
        for (int i = 0; i < 200; ++i) {
            const int before = f->player->currentIndex();
            if (i % 2)
                f->player->previousSong();
            else
                f->player->nextSong(false);
            QVERIFY(f->player->currentIndex() != before);
            QVERIFY(f->player->currentIndex() >= 0 && f->player->currentIndex() < queue.size());
            visited.insert(f->player->currentIndex());
        }
        // Over the 200 moves every one of the five indexes must have been reached.
        QCOMPARE(visited.size(), 5);
    }

    void movesWithAnEmptyQueueChangeNothing()
    {
        // A current song but an empty queue: moves have nothing to choose from.
        f->player->setCurrentSong(f->queue[0]);
        ConsoleCapture console;
        f->player->nextSong(false);
        f->player->previousSong();
        // Called directly, without an audio player: the song is still marked completed before the
        // advance finds the queue empty.
        f->player->songDidFinishPlaying(true);
        QCOMPARE(events(console.lines()),
                 (QStringList{QStringLiteral("[Player] nextSong called, fromAutoComplete: false, currentMode: sequence"),
                              QStringLiteral("[Player] nextSong: playlist is empty, cannot proceed"),
                              QStringLiteral("[Player] previousSong called, currentMode: sequence"),
                              QStringLiteral("[Player] previousSong: playlist is empty, cannot proceed"),
                              QStringLiteral("[Player] songDidFinishPlaying called. Successfully: true, currentMode: sequence"),
                              QStringLiteral("[Player] Song completed successfully, marking as completed"),
                              QStringLiteral("[Statistics] markSongAsCompleted called"),
                              QStringLiteral("[Player] Determining next action based on play mode: sequence"),
                              QStringLiteral("[Player] Sequence mode: advancing to next song"),
                              QStringLiteral("[Player] nextSong called, fromAutoComplete: true, currentMode: sequence"),
                              QStringLiteral("[Player] nextSong: playlist is empty, cannot proceed")}));
        // No move in this test ever creates an audio player.
        QVERIFY(f->factory.players.isEmpty());
    }

    void singleLoopReplayWithoutCurrentSongReportsIt()
    {
        // No song was ever played, so single loop has nothing to replay.
        setMode(PlayMode::singleLoop);
        ConsoleCapture console;
        f->player->songDidFinishPlaying(true);
        QCOMPARE(events(console.lines()).last(),
                 QStringLiteral("[Player] Single loop mode: ERROR - no current song to replay!"));
        QVERIFY(f->factory.players.isEmpty());
    }

    void singleLoopEndCompletesThenOpensANewSession()
    {
        f->player->playSong(f->queue[0], f->queue);
        setMode(PlayMode::singleLoop);
        // 200 s on the fake clock, the whole song, before its end arrives.
        f->clock.advance(200000);
        f->factory.last()->finish(true);
        QCoreApplication::processEvents();
        const AppStatistics totals = f->totals();
        // Two plays are counted: the first start and the replay; the finished one is completed
        // with its 200 s, and the replay's session is open.
        QCOMPARE(totals.totalPlayCount, 2);
        QCOMPARE(totals.totalCompletedCount, 1);
        QCOMPARE(totals.totalDuration, 200);
        QVERIFY(f->statistics.currentSession().has_value());
    }

    void playSongPointsTheQueueAtTheSong_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<int>("expectedCount");
        // Playing a song missing from the current queue appends it: index 3 of 4. With duplicates,
        // the first match, index 0, is chosen even though the current index was 2. With an
        // explicit list that lacks the song, the list is kept as given at index 0.
        QTest::newRow("song not in the queue is appended") << "append" << 3 << 4;
        QTest::newRow("first of two equal songs") << "duplicate" << 0 << 3;
        QTest::newRow("list without the song") << "list without" << 0 << 2;
    }
    void playSongPointsTheQueueAtTheSong()
    {
        QFETCH(QString, situation);
        QFETCH(int, expectedIndex);
        QFETCH(int, expectedCount);
        const Song extra = f->song(QStringLiteral("D"));
        if (situation == QLatin1String("append")) {
            f->player->setCurrentPlaylist(f->queue);
            f->player->playSong(extra);
        } else if (situation == QLatin1String("duplicate")) {
            f->player->setCurrentPlaylist({f->queue[0], f->queue[1], f->queue[0]});
            f->player->setCurrentIndex(2);
            f->player->playSong(f->queue[0]);
        } else {
            f->player->playSong(extra, {f->queue[0], f->queue[1]});
        }
        QCOMPARE(f->player->currentIndex(), expectedIndex);
        QCOMPARE(f->player->currentPlaylist().size(), expectedCount);
        // The playlist document must match the controller's index and queue, down to the path of
        // the last song.
        const QJsonObject saved = readDocument(PlaylistStateManager::fileName);
        QCOMPARE(saved.value(QStringLiteral("currentIndex")).toInt(), expectedIndex);
        QCOMPARE(saved.value(QStringLiteral("songPaths")).toArray().size(), expectedCount);
        QCOMPARE(saved.value(QStringLiteral("songPaths")).toArray().last().toString(),
                 f->player->currentPlaylist().last().filePath());
    }

    void playSongClosesTheSessionOnlyForAnotherId()
    {
        f->player->playSong(f->queue[0], f->queue);
        {
            ConsoleCapture console;
            // Playing the song that is already current does not close its session.
            f->player->playSong(f->queue[0]); // the same song again
            QVERIFY(!console.lines().contains(QStringLiteral("[Statistics] savePartialSession called")));
        }
        // A reloaded library gives the same file a new id.
        const Song reloaded(f->queue[0].title(), f->queue[0].artist(), f->queue[0].album(), 1, 2020,
                            QStringLiteral("Pop"), 200.0, f->queue[0].filePath(), Song::defaultCover);
        // The rebuilt queue holds B and the reloaded song, which the test expects to be treated as
        // another song with the same file.
        const QList<Song> rebuilt{f->queue[1], reloaded};
        f->player->setCurrentPlaylist(rebuilt);
        ConsoleCapture console;
        f->player->playSong(reloaded);
        // The session of the old A is closed first, and the index lands on the reloaded song's
        // position, 1.
        QCOMPARE(events(console.lines()).first(), QStringLiteral("[Statistics] savePartialSession called"));
        QCOMPARE(f->player->currentIndex(), 1);
    }

    // ---- Now playing and remote commands -----------------------------------------------------

    void nowPlayingInfoFollowsThePlayer()
    {
        // Records every published information, including an empty optional, in the order it was
        // sent.
        QList<std::optional<NowPlayingInfo>> published;
        QObject scope; // the recording ends with this test
        connect(&f->nowPlaying, &NowPlayingCenter::nowPlayingInfoChanged, &scope,
                [&] { published.append(f->nowPlaying.nowPlayingInfo()); });
        // With no song, the refresh publishes an information that exists but is empty.
        f->player->updateNowPlayingInfo();
        QCOMPARE(published.size(), 1);
        QVERIFY(published[0].has_value() && published[0]->isEmpty()); // no song: the empty information

        published.clear();
        // Content "FAKE 180" against a 200 s tag, so it can be seen which length is published.
        const Song song = f->song(QStringLiteral("N"), "FAKE 180", {}, 200.0);
        f->player->playSong(song);
        f->factory.last()->position = 7.0;
        f->player->updateProgress();
        // Without a cover the information goes out twice at each refresh.
        QCOMPARE(published.size(), 4);
        // Four publications: two for the start of the song and two for the progress tick, both
        // without a cover.
        const NowPlayingInfo &info = *published.last();
        QCOMPARE(info.title, song.title());
        QCOMPARE(info.artist, song.artist());
        QCOMPARE(info.album, song.album());
        QCOMPARE(info.duration, 180.0); // the audio's length, not the tags'
        QCOMPARE(info.elapsedTime, 7.0);
        QCOMPARE(info.playbackRate, 1.0);
        QVERIFY(info.artworkPath.isEmpty());

        // A pause publishes a rate of 0 but keeps the elapsed time of the last tick.
        f->player->pause();
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->playbackRate, 0.0);
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->elapsedTime, 7.0);
    }

    void coverArtwork_data()
    {
        // line is the expected console prefix for the row, followed by the cover's full path; the
        // readable row expects no line.
        QTest::addColumn<QString>("cover"); // "readable", "missing", "unreadable"
        QTest::addColumn<QString>("line");
        QTest::newRow("readable") << "readable" << "";
        QTest::newRow("missing") << "missing" << "封面文件不存在: ";
        QTest::newRow("unreadable") << "unreadable" << "无法加载封面图片: ";
    }
    void coverArtwork()
    {
        QFETCH(QString, cover);
        QFETCH(QString, line);
        const QString coverFile = f->coverFile();
        // The cover folder exists in every row, so only the cover file itself differs between
        // rows.
        QDir().mkpath(f->env.documentsFolder() + QStringLiteral("/MusicCovers"));
        if (cover == QLatin1String("readable")) {
            QVERIFY(f->writeCover(Qt::red));
        } else if (cover == QLatin1String("unreadable")) {
            QFile file(coverFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not an image");
        }
        const Song song = f->song(QStringLiteral("Covered"), "FAKE 200", {}, 200.0, QStringLiteral("art.png"));
        ConsoleCapture console;
        f->player->playSong(song);
        // The cover is read on the global thread pool and its answer is handled through the event
        // loop, so both waits are needed before the information is checked.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        const NowPlayingInfo info = *f->nowPlaying.nowPlayingInfo();
        QCOMPARE(info.songId, song.id());
        QCOMPARE(info.artworkPath, cover == QLatin1String("readable") ? coverFile : QString());
        if (!line.isEmpty())
            QVERIFY(console.lines().contains(line + coverFile));
    }

    void aLateCoverIsDropped()
    {
        // A real cover, so A's artwork read takes place on the pool while B is started.
        QVERIFY(f->writeCover(Qt::blue));
        const Song a = f->song(QStringLiteral("WithCover"), "FAKE 200", {}, 200.0, QStringLiteral("art.png"));
        QList<QUuid> publishedFor;
        QObject scope;
        connect(&f->nowPlaying, &NowPlayingCenter::nowPlayingInfoChanged, &scope,
                [&] { publishedFor.append(f->nowPlaying.nowPlayingInfo().value_or(NowPlayingInfo()).songId); });
        f->player->playSong(a, {a, f->queue[1]});
        f->player->nextSong(false); // B starts before A's cover has been read
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        const qsizetype firstForB = publishedFor.indexOf(f->queue[1].id());
        // A's information was published before B's first one, so the index is above zero.
        QVERIFY(firstForB > 0);
        // Nothing for A may follow B's first publication, not even after A's cover read has ended.
        QVERIFY(!publishedFor.mid(firstForB).contains(a.id()));
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->songId, f->queue[1].id());
    }

    // A requester destroyed while its cover is read hears nothing of it, and nothing reaches it
    // afterwards: a pool thread may end a read just as the main thread frees the requester.
    // Reads go in pairs: the first one's requester stays and tells when reads end, the second
    // one's goes as soon as the first has answered, while its own read is ending. A free
    // requester's place is soon another's, which would then get the answer.
    void aCoverRequesterMayGoMidRead()
    {
        QVERIFY(f->writeCover(Qt::green));
        const Song song = f->song(QStringLiteral("Covered"), "FAKE 200", {}, 200.0, QStringLiteral("art.png"));
        // 128 rounds of 32 pairs give many chances for a read to end just as its requester is
        // destroyed.
        constexpr int rounds = 128;
        constexpr int pairs = 32;
        // Counts answers that reach a callback after its requester was destroyed; the test needs
        // zero.
        int late = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<QObject>> keepers;
            std::vector<std::unique_ptr<QObject>> going;
            std::vector<std::shared_ptr<bool>> kept;
            std::vector<std::shared_ptr<bool>> alive;
            for (int i = 0; i < pairs; ++i) {
                keepers.push_back(std::make_unique<QObject>());
                kept.push_back(std::make_shared<bool>(false));
                // The keeper stays alive for the whole round; its flag tells when its read has
                // answered.
                CoverArtLoader::load(song, keepers.back().get(),
                                     [answered = kept.back()](std::optional<QString>) { *answered = true; });
                going.push_back(std::make_unique<QObject>());
                alive.push_back(std::make_shared<bool>(true));
                // The callback holds its own copy of the living flag, so the flag outlives the
                // requester and can show a late answer.
                CoverArtLoader::load(song, going.back().get(),
                                     [living = alive.back(), &late](std::optional<QString>) { late += *living ? 0 : 1; });
            }
            for (int i = 0; i < pairs; ++i) {
                // Spun rather than waited for, so that the requester goes right after the answer.
                const QDeadlineTimer bound(5000);
                // Spins at most 5 s for the keeper's answer; if none comes the QVERIFY below fails
                // the test.
                while (!*kept[i] && !bound.hasExpired())
                    QCoreApplication::processEvents();
                QVERIFY(*kept[i]);
                *alive[i] = false;
                // The flag is cleared before the requester is freed, so any answer that arrives
                // afterwards counts as late.
                going[i].reset();
            }
            // All reads end and their answers are delivered before the requesters and flags of
            // this round go out of scope.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
        QCOMPARE(late, 0);
    }

    // Stop from outside rewinds and closes the session, play starts the song over; the volume
    // goes through setVolume.
    void stopAndVolumeFromOutside()
    {
        QVERIFY(!f->nowPlaying.isAudioLoaded());
        // 0.7f widened to double, because the now-playing centre holds the volume as a double.
        QCOMPARE(f->nowPlaying.volume(), double(0.7f));
        f->player->playSong(f->queue[0], f->queue);
        QVERIFY(f->nowPlaying.isAudioLoaded());
        f->clock.advance(4000);
        f->factory.last()->position = 4.0;
        // Publishes 4 s, matching the 4000 ms on the clock, so the stop has a position to rewind
        // from.
        f->player->updateProgress();

        emit f->commands.stopCommand();
        QVERIFY(!f->player->isPlaying());
        QVERIFY(f->player->isStopped());
        // Unlike a local stop, a remote stop keeps the audio player and leaves the audio loaded,
        // only rewinding it to 0.
        QVERIFY(f->player->hasAudioPlayer());
        QVERIFY(f->nowPlaying.isAudioLoaded());
        QCOMPARE(f->player->currentTime(), 0.0);
        QCOMPARE(f->factory.last()->position, 0.0);
        QVERIFY(!f->player->isProgressTimerActive());
        QVERIFY(f->nowPlaying.nowPlayingInfo()->stopped);
        QCOMPARE(f->nowPlaying.nowPlayingInfo()->elapsedTime, 0.0);
        QVERIFY(!f->statistics.currentSession().has_value()); // closed, as at a stop
        // The closed session recorded the 4 s of the clock.
        QCOMPARE(f->totals().totalDuration, 4);
        emit f->commands.playCommand();
        QVERIFY(f->player->isPlaying());
        QVERIFY(!f->player->isStopped());
        QVERIFY(!f->nowPlaying.nowPlayingInfo()->stopped);
        QVERIFY(f->statistics.currentSession().has_value());
        QCOMPARE(f->totals().totalPlayCount, 2);
        // The same audio player is stopped and played again; no new player was made for the
        // restart.
        QCOMPARE(f->factory.last()->calls, (QStringList{QStringLiteral("prepareToPlay"), QStringLiteral("play"),
                                                        QStringLiteral("stop"), QStringLiteral("play")}));

        emit f->commands.changeVolumeCommand(0.25);
        QCOMPARE(f->player->volume(), 0.25f);
        QCOMPARE(f->factory.last()->volume(), 0.25f);
        QCOMPARE(f->nowPlaying.volume(), 0.25);
        QCOMPARE(readDocument(AppSettingsManager::fileName).value(QStringLiteral("volume")).toDouble(), 0.25);
        // 3.0 is above the range, so the controller and the centre get 1.0.
        emit f->commands.changeVolumeCommand(3.0);
        QCOMPARE(f->player->volume(), 1.0f);
        QCOMPARE(f->nowPlaying.volume(), 1.0);

        // A local stop destroys the audio player, so the centre no longer has audio loaded.
        f->player->stop();
        QVERIFY(!f->nowPlaying.isAudioLoaded());
    }

    // The display runs a song's position on by itself: when the song it shows starts over, the
    // jump back to the start is announced; a move to another song needs no announcement.
    void aSongThatStartsOverAnnouncesTheJump_data()
    {
        // announced says whether the move must emit one seeked signal to 0: only where the same
        // song starts over, in single loop or a one-song queue. Moves to another song, including
        // single loop's failed end, emit none.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("queueSize");
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("announced");
        QTest::newRow("single loop, end of the song") << "singleLoop" << 3 << "end" << true;
        QTest::newRow("single loop, next") << "singleLoop" << 3 << "next" << true;
        QTest::newRow("one-song queue, end") << "sequence" << 1 << "end" << true;
        QTest::newRow("sequence, end") << "sequence" << 3 << "end" << false;
        QTest::newRow("single loop, failed end") << "singleLoop" << 3 << "failed end" << false;
    }
    void aSongThatStartsOverAnnouncesTheJump()
    {
        QFETCH(QString, mode);
        QFETCH(int, queueSize);
        QFETCH(QString, move);
        QFETCH(bool, announced);
        const QList<Song> queue = f->queue.mid(0, queueSize);
        f->player->playSong(queue[0], queue);
        setMode(*PlayModes::fromRawText(mode));
        // Publishes 150 s so that a restart is a real jump back to 0.
        f->factory.last()->position = 150.0;
        f->player->updateProgress();
        QSignalSpy seeked(&f->nowPlaying, &NowPlayingCenter::seeked);
        if (move == QLatin1String("next"))
            f->player->nextSong(false);
        else
            runAction(move);
        QCOMPARE(seeked.size(), announced ? 1 : 0);
        if (announced) {
            // The first argument of the only seeked signal is the new position, 0.
            QCOMPARE(seeked.first().first().toDouble(), 0.0);
            QCOMPARE(f->nowPlaying.nowPlayingInfo()->elapsedTime, 0.0);
        }
    }

    void remoteCommandsDriveThePlayer()
    {
        f->player->playSong(f->queue[0], f->queue);
        emit f->commands.pauseCommand();
        QVERIFY(!f->player->isPlaying());
        emit f->commands.playCommand();
        QVERIFY(f->player->isPlaying());
        emit f->commands.togglePlayPauseCommand();
        QVERIFY(!f->player->isPlaying());
        // The next and previous commands move the index as nextSong and previousSong do.
        emit f->commands.nextTrackCommand();
        QCOMPARE(f->player->currentIndex(), 1);
        emit f->commands.previousTrackCommand();
        QCOMPARE(f->player->currentIndex(), 0);
        // Position commands are clamped like seeks: 500 gives 200 and -3 gives 0.
        emit f->commands.changePlaybackPositionCommand(500.0);
        QCOMPARE(f->player->currentTime(), 200.0);
        emit f->commands.changePlaybackPositionCommand(-3.0);
        QCOMPARE(f->player->currentTime(), 0.0);

        setMode(PlayMode::singleLoop);
        const qsizetype loads = f->factory.players.size();
        // In single loop the next command replays index 0 and still loads the song anew.
        emit f->commands.nextTrackCommand();
        QCOMPARE(f->player->currentIndex(), 0);
        QCOMPARE(f->factory.players.size(), loads + 1);

        f->player->stop();
        // After a local stop there is no audio player, so the toggle command starts nothing.
        emit f->commands.togglePlayPauseCommand(); // no audio player: nothing
        QVERIFY(!f->player->isPlaying());

        f->player.reset(); // a controller that is gone is no longer a target
        // Sent after the controller is destroyed; there are no checks after them, so the test
        // passes only if they return without reaching it.
        emit f->commands.nextTrackCommand();
        emit f->commands.changePlaybackPositionCommand(1.0);
    }
};

// Runs the slots with a QCoreApplication event loop, which the processEvents calls and queued
// callbacks rely on, and needs no GUI.
QTEST_GUILESS_MAIN(MusicPlayerManagerTest)
#include "tst_musicplayermanager.moc"
