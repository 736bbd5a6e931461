#include "AppSettingsManager.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "Clock.h"
#include "FifoFixture.h"
#include "GStreamerAudioPlayer.h"
#include "GStreamerLiveObjects.h"
#include "MprisService.h"
#include "MusicPlayerManager.h"
#include "NowPlayingCenter.h"
#include "PlaybackLogger.h"
#include "PlaylistStateManager.h"
#include "PrivateSessionBus.h"
#include "RemoteCommandCenter.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

// Receives the Seeked signal on a bus client.
class SeekRecorder : public QObject
{
    Q_OBJECT
public:
    QList<qlonglong> positions;
signals:
    void seeked();
public slots:
    void onSeeked(qlonglong position)
    {
        positions.append(position);
        emit seeked();
    }
};

// A private session bus with two connections of this process, by names of their own: one for the
// player's service, one for a client of it. Both are closed when it goes, after whatever registered
// on them, which is declared later.
class ServiceAndClientBus
{
public:
    explicit ServiceAndClientBus(const QString &name)
        : m_serviceName(name + QStringLiteral("-service"))
        , m_clientName(name + QStringLiteral("-client"))
    {
    }
    ~ServiceAndClientBus()
    {
        QDBusConnection::disconnectFromBus(m_serviceName);
        QDBusConnection::disconnectFromBus(m_clientName);
    }
    ServiceAndClientBus(const ServiceAndClientBus &) = delete;
    ServiceAndClientBus &operator=(const ServiceAndClientBus &) = delete;

    bool start(QString *error)
    {
        if (!m_bus.start(error))
            return false;
        QDBusConnection::connectToBus(m_bus.address(), m_serviceName);
        QDBusConnection::connectToBus(m_bus.address(), m_clientName);
        return true;
    }
    QDBusConnection service() const { return QDBusConnection(m_serviceName); }
    QDBusConnection client() const { return QDBusConnection(m_clientName); }

private:
    PrivateSessionBus m_bus;
    const QString m_serviceName;
    const QString m_clientName;
};

// Songs played through the real player (GStreamer with a synchronised fakesink), recorded by the
// real statistics, and driven over MPRIS by a real bus client.
class PlaybackEndToEndTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<StatisticsDatabase> m_database;
    std::unique_ptr<StatisticsManager> m_statistics;
    std::unique_ptr<AppSettingsManager> m_settings;
    std::unique_ptr<PlaylistStateManager> m_playlistState;
    std::unique_ptr<PlaybackLogger> m_logger;
    NowPlayingCenter m_nowPlaying;
    RemoteCommandCenter m_commands;
    GStreamerAudioPlayerFactory m_factory{GStreamerAudioPlayerFactory::silentOutput};
    std::unique_ptr<MusicPlayerManager> m_player;

    Song tone(const QString &title, const QString &format, double seconds)
    {
        QString error;
        const QString path = AudioFixtures::makeTone(m_env->root() + QStringLiteral("/music"), title, format, seconds, &error);
        if (path.isEmpty())
            qFatal("%s", qPrintable(error));
        return Song(title, QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2024, QStringLiteral("Test"), seconds,
                    path, Song::defaultCover);
    }

    Song corrupt(const QString &title, double seconds)
    {
        const QString path = m_env->root() + QStringLiteral("/music/") + title + QStringLiteral(".mp3");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(2048, '\x5a'));
        return Song(title, QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2024, QStringLiteral("Test"), seconds,
                    path, Song::defaultCover);
    }

    // Waits for the player to make the song current (a signal, not a sleep).
    bool waitUntilCurrent(const Song &song)
    {
        QSignalSpy changed(m_player.get(), &MusicPlayerManager::currentSongChanged);
        while (!m_player->currentSong() || m_player->currentSong()->id() != song.id()) {
            if (!changed.wait(10000))
                return false;
        }
        return true;
    }

    // What the writes queued so far have recorded.
    AppStatistics totals()
    {
        m_statistics->database().waitForWrites();
        return m_statistics->getAppStatistics().value_or(AppStatistics());
    }

    void setMode(PlayMode mode)
    {
        while (m_player->playMode() != mode)
            m_player->togglePlayMode();
    }

    static QDBusMessage busCall(const QDBusConnection &client, const QString &interface, const QString &method,
                                const QVariantList &arguments = {})
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(MprisService::serviceName, MprisService::objectPath, interface, method);
        message.setArguments(arguments);
        return PrivateSessionBus::call(client, message);
    }

    static QVariant playerProperty(const QDBusConnection &client, const QString &name)
    {
        const QDBusMessage reply = busCall(client, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                           {MprisService::playerInterface, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        GStreamerLiveObjects::trackFromStart();
        QString error;
        QVERIFY2(GStreamerAudioPlayerFactory::initialize(&error), qPrintable(error));
        m_database = std::make_unique<StatisticsDatabase>(StatisticsDatabase::defaultFilePath(), SystemClock::instance());
        m_statistics = std::make_unique<StatisticsManager>(*m_database, SystemClock::instance());
        m_settings = std::make_unique<AppSettingsManager>();
        m_playlistState = std::make_unique<PlaylistStateManager>();
        m_logger = std::make_unique<PlaybackLogger>();
        m_player = std::make_unique<MusicPlayerManager>(MusicPlayerManager::Services{
            m_factory, *m_settings, *m_playlistState, *m_statistics, *m_logger, m_nowPlaying, m_commands});
    }

    void cleanupTestCase() { m_player.reset(); }

    void aQueuePlaysThroughAndIsRecorded()
    {
        const Song first = tone(QStringLiteral("First"), QStringLiteral("flac"), 0.3);
        const Song second = tone(QStringLiteral("Second"), QStringLiteral("ogg"), 0.3);
        const AppStatistics before = totals();
        m_player->playSong(first, {first, second});
        QVERIFY(m_player->isPlaying());
        QVERIFY(qAbs(m_player->duration() - 0.3) < 0.05);

        QVERIFY(waitUntilCurrent(second)); // the first ended and the sequence moved on
        QCOMPARE(m_player->currentIndex(), 1);
        QVERIFY(m_player->isPlaying());
        const AppStatistics after = totals();
        QCOMPARE(after.totalPlayCount, before.totalPlayCount + 2);
        QCOMPARE(after.totalCompletedCount, before.totalCompletedCount + 1);

        m_player->stop();
        QVERIFY(!m_player->hasAudioPlayer());
    }

    void anUnplayableSongSoundsAsSilenceForItsLength()
    {
        const Song broken = corrupt(QStringLiteral("Broken"), 0.2);
        const Song next = tone(QStringLiteral("Next"), QStringLiteral("wav"), 0.3);
        m_player->playSong(broken, {broken, next});
        QCOMPARE(m_player->currentSong()->id(), broken.id());
        QVERIFY(m_player->isPlaying()); // the silent placeholder
        QCOMPARE(m_player->duration(), 0.2);
        QVERIFY(waitUntilCurrent(next)); // its end moves on like any file's
        m_player->stop();
    }

    // A file whose data breaks after it started playing ends unsuccessfully: its session is kept
    // as partial, and the queue moves on as the mode says (single loop does not loop it).
    void aSongThatBreaksHalfwayMovesOn_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("sequence") << "sequence";
        QTest::newRow("single loop") << "singleLoop";
        QTest::newRow("shuffle") << "shuffle";
    }
    void aSongThatBreaksHalfwayMovesOn()
    {
        QFETCH(QString, mode);
        const QString path = m_env->root() + QStringLiteral("/music/Breaks-") + mode + QStringLiteral(".ogg");
        QString error;
        QVERIFY2(AudioFixtures::makeBrokenAfter(path, 1.5, &error), qPrintable(error));
        const Song broken(QStringLiteral("Breaks"), QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2024,
                          QStringLiteral("Test"), 1.7, path, Song::defaultCover);
        const Song next = tone(QStringLiteral("After"), QStringLiteral("wav"), 2.0);
        setMode(*PlayModes::fromRawText(mode));
        const AppStatistics before = totals();
        ConsoleCapture console;
        m_player->playSong(broken, {broken, next});
        QVERIFY(m_player->isPlaying()); // it loaded: the break lies further on
        QCOMPARE(m_player->currentSong()->id(), broken.id());
        QVERIFY(waitUntilCurrent(next));
        QVERIFY(m_player->isPlaying());
        const QStringList lines = console.lines();
        QVERIFY2(lines.contains(QStringLiteral("[Player] songDidFinishPlaying called. Successfully: false, currentMode: ") + mode),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.filter(QStringLiteral("Audio player decode error")).isEmpty());
        const AppStatistics after = totals();
        QCOMPARE(after.totalPlayCount, before.totalPlayCount + 2);
        QCOMPARE(after.totalCompletedCount, before.totalCompletedCount);
        m_player->stop();
        setMode(PlayMode::sequence);
    }

    // A FIFO where a song was (the last song at start, a song of the cached library) would block
    // the opening, and the whole app with it, until something writes to it.
    void aFifoIsNeverOpened_data()
    {
        QTest::addColumn<bool>("prepare");
        QTest::newRow("restored at start") << true;
        QTest::newRow("played") << false;
    }
    void aFifoIsNeverOpened()
    {
        QFETCH(bool, prepare);
        FifoFixture fifo(m_env->root() + QStringLiteral("/music/fifo-") + QString::number(prepare) + QStringLiteral(".mp3"));
        QVERIFY(fifo.isValid());
        const Song song(QStringLiteral("Fifo"), {}, {}, 0, 0, {}, 0.3, fifo.path(), Song::defaultCover);
        ConsoleCapture console;
        m_player->setCurrentSong(song);
        if (prepare)
            m_player->prepareSong(song, 0.0);
        else
            m_player->playSong(song, {song});
        QVERIFY2(!fifo.releasedAReader(), "the FIFO was opened");
        const QString refused = QStringLiteral("The file \"%1\" is not a regular file.").arg(fifo.path());
        QVERIFY2(console.lines().contains((prepare ? QStringLiteral("[Player] Error preparing audio file: ")
                                                   : QStringLiteral("[Player] ERROR loading audio file: "))
                                          + refused),
                 qPrintable(console.lines().join(QLatin1Char('\n'))));
        QCOMPARE(m_player->hasAudioPlayer(), !prepare); // played: the silent placeholder
        m_player->stop();
    }

    void aRestoredSongResumesFromItsPosition()
    {
        const Song song = tone(QStringLiteral("Restored"), QStringLiteral("mp3"), 0.6);
        m_player->setCurrentPlaylist({song});
        m_player->setCurrentIndex(0);
        m_player->setCurrentSong(song);
        m_player->prepareSong(song, 0.4);
        QVERIFY(!m_player->isPlaying());
        QCOMPARE(m_player->currentTime(), 0.4);
        QVERIFY(qAbs(m_player->duration() - 0.6) < 0.05); // the length the opening found
        // No pipeline waits for the first play: it is built then.
        QString error;
        std::optional<GStreamerLiveObjects::Counts> alive = GStreamerLiveObjects::count(&error);
        QVERIFY2(alive, qPrintable(error));
        QCOMPARE(alive->pipelines, 0);
        m_player->resume();
        QVERIFY(m_player->isPlaying());
        alive = GStreamerLiveObjects::count(&error);
        QVERIFY2(alive, qPrintable(error));
        QCOMPARE(alive->pipelines, 1);
        m_player->updateProgress();
        QVERIFY2(m_player->currentTime() >= 0.35, qPrintable(QString::number(m_player->currentTime())));
        m_player->stop();
    }

    // A hundred song changes of every kind (media keys, a restore and its first play, an
    // unplayable song's silence, songs that end by themselves, one whose data breaks): after each,
    // the current song's pipeline is the only one alive (none for a restored song not yet played),
    // and after the stop nothing of any song is left.
    void songChangesLeaveNothingOfTheSongsLeft()
    {
        m_player->stop();
        QString error;
        const std::optional<GStreamerLiveObjects::Counts> before = GStreamerLiveObjects::count(&error);
        QVERIFY2(before, qPrintable(error));
        QCOMPARE(before->pipelines, 0);
        QStringList problems; // a change after which more than the current song's pipeline is alive
        // A restored song keeps no pipeline until it is first played.
        const auto checkAfterChange = [&](int change, bool restored = false) {
            const std::optional<GStreamerLiveObjects::Counts> now = GStreamerLiveObjects::count(&error);
            if (!now)
                problems.append(error);
            else if (now->pipelines != (m_player->hasAudioPlayer() && !restored ? 1 : 0))
                problems.append(QStringLiteral("after change %1: %2").arg(change).arg(now->toString()));
        };

        QList<Song> skipped;
        for (const QString &format : {QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("flac"),
                                      QStringLiteral("ogg"), QStringLiteral("m4a")})
            skipped.append(tone(QStringLiteral("Skip-") + format, format, 5.0));
        skipped.append(corrupt(QStringLiteral("Skip-unplayable"), 5.0)); // plays as silence
        int change = 0;
        m_player->playSong(skipped.first(), skipped);
        checkAfterChange(++change);
        while (change < 90) {
            const bool restore = change % 10 == 3;
            if (restore) {
                const Song &restored = skipped.at((change / 10) % skipped.size());
                m_player->setCurrentSong(restored);
                m_player->prepareSong(restored, 1.0);
            } else if (change % 10 == 7) {
                emit m_commands.previousTrackCommand();
            } else if (change % 20 == 4) {
                emit m_commands.playCommand(); // the restored song's first play
            } else {
                emit m_commands.nextTrackCommand();
            }
            checkAfterChange(++change, restore);
        }

        // Songs that end by themselves, one of them unsuccessfully, and the silence of an
        // unplayable one, which ends like a file.
        const QString brokenPath = m_env->root() + QStringLiteral("/music/Ends-broken.ogg");
        QVERIFY2(AudioFixtures::makeBrokenAfter(brokenPath, 1.5, &error), qPrintable(error));
        QList<Song> ending;
        for (int i = 0; i < 8; ++i)
            ending.append(tone(QStringLiteral("Ends-%1").arg(i), i % 2 ? QStringLiteral("mp3") : QStringLiteral("wav"), 0.2));
        ending.insert(3, Song(QStringLiteral("Ends-broken"), QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2024,
                              QStringLiteral("Test"), 1.7, brokenPath, Song::defaultCover));
        ending.insert(6, corrupt(QStringLiteral("Ends-unplayable"), 0.2));
        m_player->playSong(ending.first(), ending);
        checkAfterChange(++change);
        for (qsizetype next = 1; next < ending.size(); ++next) {
            QVERIFY(waitUntilCurrent(ending.at(next)));
            checkAfterChange(++change);
        }
        QCOMPARE(change, 100);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 5).join(QLatin1Char('\n'))));

        m_player->stop();
        QCoreApplication::processEvents();
        const std::optional<GStreamerLiveObjects::Counts> after = GStreamerLiveObjects::count(&error);
        QVERIFY2(after, qPrintable(error));
        QCOMPARE(after->toString(), before->toString());
    }

    // A song that starts over in single loop keeps its track id: only Seeked tells listeners that
    // the position went back to the start.
    void singleLoopReplayIsAnnouncedAsASeek()
    {
        ServiceAndClientBus bus(QStringLiteral("loop"));
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        QDBusConnection service = bus.service();
        QDBusConnection client = bus.client();
        MprisService mpris(&m_nowPlaying, &m_commands);
        QVERIFY(mpris.registerOn(service));
        SeekRecorder recorder;
        QVERIFY(client.connect(QString(), MprisService::objectPath, MprisService::playerInterface,
                               QStringLiteral("Seeked"), &recorder, SLOT(onSeeked(qlonglong))));
        const Song song = tone(QStringLiteral("Loop"), QStringLiteral("flac"), 0.3);
        setMode(PlayMode::singleLoop);
        const AppStatistics before = totals();
        m_player->playSong(song, {song, tone(QStringLiteral("Other"), QStringLiteral("wav"), 0.3)});
        QSignalSpy seeked(&recorder, &SeekRecorder::seeked);
        QVERIFY(seeked.wait(10000));
        QCOMPARE(recorder.positions.first(), qlonglong(0));
        QCOMPARE(m_player->currentSong()->id(), song.id());
        QVERIFY(totals().totalCompletedCount >= before.totalCompletedCount + 1);
        m_player->stop();
        setMode(PlayMode::sequence);
    }

    // An MP3 from a library read before such lengths were counted: its song still holds the length
    // from the first frame's rate (a varying rate with no Xing frame), a third of the real one, or
    // the first song's (two songs joined behind its Xing frame, straight on or behind the tags that
    // mp3gain leaves at the end of each). The player bar, the seek range and MPRIS have the counted
    // length all the same, and a position past the cached length is reached.
    void anMp3OfUntoldLengthPublishesItsCountedLength_data()
    {
        using enum AudioFixtures::UntoldLengthMp3;
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("cachedLength");
        QTest::newRow("varying rate") << int(varyingRate) << 6.0;
        QTest::newRow("two songs joined") << int(joined) << 12.0;
        QTest::newRow("two songs joined after mp3gain") << int(joinedAfterMp3gain) << 12.0;
    }
    void anMp3OfUntoldLengthPublishesItsCountedLength()
    {
        QFETCH(int, kind);
        QFETCH(double, cachedLength);
        const QString titles[] = {QStringLiteral("Varying"), QStringLiteral("Joined"), QStringLiteral("Joined after mp3gain")};
        const QString title = titles[kind];
        const QString path = m_env->root() + QStringLiteral("/music/") + title + QStringLiteral(".mp3");
        QString error;
        QVERIFY2(AudioFixtures::makeUntoldLengthMp3(path, AudioFixtures::UntoldLengthMp3(kind), &error), qPrintable(error));
        const double length = AudioFixtures::mp3DecodedSeconds(path, &error);
        QVERIFY2(length > 0, qPrintable(error));
        const bool twoSongs = AudioFixtures::UntoldLengthMp3(kind) != AudioFixtures::UntoldLengthMp3::varyingRate;
        const double tolerance = (twoSongs ? 2 : 1) * 1152.0 / 44100.0; // a frame a song
        const Song song(title, QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2024, QStringLiteral("Test"),
                        cachedLength, path, Song::defaultCover);
        const Song next = tone(QStringLiteral("After ") + title, QStringLiteral("wav"), 0.3);

        ServiceAndClientBus bus(QStringLiteral("length"));
        QVERIFY2(bus.start(&error), qPrintable(error));
        QDBusConnection service = bus.service();
        QDBusConnection client = bus.client();
        MprisService mpris(&m_nowPlaying, &m_commands);
        QVERIFY(mpris.registerOn(service));
        m_player->playSong(song, {song, next});
        QVERIFY(m_player->isPlaying());
        QVERIFY2(qAbs(m_player->duration() - length) <= tolerance, qPrintable(QString::number(m_player->duration())));
        const QVariantMap metadata = qdbus_cast<QVariantMap>(playerProperty(client, QStringLiteral("Metadata")));
        QVERIFY(qAbs(metadata.value(QStringLiteral("mpris:length")).toLongLong() - qlonglong(m_player->duration() * 1e6)) <= 1);

        // playerctl position: two seconds before the end, far past the cached length.
        const double target = length - 2.0;
        const QDBusMessage set = busCall(client, MprisService::playerInterface, QStringLiteral("SetPosition"),
                                         {QVariant::fromValue(metadata.value(QStringLiteral("mpris:trackid"))),
                                          qlonglong(target * 1e6)});
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        QElapsedTimer played;
        played.start();
        m_player->updateProgress();
        QVERIFY2(qAbs(m_player->currentTime() - target) < 0.2, qPrintable(QString::number(m_player->currentTime())));
        QVERIFY(waitUntilCurrent(next)); // the song's own end, from there, not from the cached length's
        QVERIFY2(played.elapsed() > 1500 && played.elapsed() < 5500, qPrintable(QString::number(played.elapsed())));
        m_player->stop();
    }

    void mediaKeysReachThePlayerOverMpris()
    {
        ServiceAndClientBus bus(QStringLiteral("e2e"));
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        QDBusConnection service = bus.service();
        QDBusConnection client = bus.client();
        MprisService mpris(&m_nowPlaying, &m_commands);
        QVERIFY(mpris.registerOn(service));

        const Song song = tone(QStringLiteral("Keys"), QStringLiteral("m4a"), 2.0);
        m_player->playSong(song, {song});
        QVERIFY(m_player->isPlaying());

        const auto call = [&](const QString &method) {
            QDBusMessage message = QDBusMessage::createMethodCall(MprisService::serviceName, MprisService::objectPath,
                                                                  MprisService::playerInterface, method);
            return PrivateSessionBus::call(client, message).type();
        };
        QCOMPARE(call(QStringLiteral("PlayPause")), QDBusMessage::ReplyMessage);
        QVERIFY(!m_player->isPlaying());
        QCOMPARE(mpris.playbackStatus(), QStringLiteral("Paused"));
        QCOMPARE(call(QStringLiteral("Play")), QDBusMessage::ReplyMessage);
        QVERIFY(m_player->isPlaying());
        QCOMPARE(mpris.playbackStatus(), QStringLiteral("Playing"));

        // playerctl stop: stopped at the start of the song, so that play starts it over.
        QTRY_VERIFY_WITH_TIMEOUT((m_player->updateProgress(), m_player->currentTime() >= 0.8), 10000);
        QCOMPARE(call(QStringLiteral("Stop")), QDBusMessage::ReplyMessage);
        QVERIFY(!m_player->isPlaying());
        QVERIFY(m_player->hasAudioPlayer());
        QCOMPARE(mpris.playbackStatus(), QStringLiteral("Stopped"));
        QCOMPARE(playerProperty(client, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(playerProperty(client, QStringLiteral("CanPlay")).toBool(), true);
        QCOMPARE(call(QStringLiteral("Play")), QDBusMessage::ReplyMessage);
        QVERIFY(m_player->isPlaying());
        QCOMPARE(mpris.playbackStatus(), QStringLiteral("Playing"));
        m_player->updateProgress(); // the sound's own position, just after the start
        QVERIFY2(m_player->currentTime() < 0.5, qPrintable(QString::number(m_player->currentTime())));

        // playerctl volume: read, and set through the player, which keeps it within 0 to 1.
        m_player->setVolume(0.7f);
        QCOMPARE(playerProperty(client, QStringLiteral("Volume")).toDouble(), double(0.7f));
        const QDBusMessage set =
            busCall(client, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {MprisService::playerInterface, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.25))});
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_player->volume(), 0.25f);
        QCOMPARE(m_settings->settings().volume, 0.25f);
        QCOMPARE(playerProperty(client, QStringLiteral("Volume")).toDouble(), 0.25);

        const QDBusMessage open = busCall(client, MprisService::playerInterface, QStringLiteral("OpenUri"),
                                          {QUrl::fromLocalFile(song.filePath()).toString()});
        QCOMPARE(open.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(open.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));

        m_player->stop();
        QCOMPARE(mpris.playbackStatus(), QStringLiteral("Stopped"));
        QCOMPARE(playerProperty(client, QStringLiteral("CanPlay")).toBool(), false);
        m_player->setVolume(0.7f);
    }
};

QTEST_GUILESS_MAIN(PlaybackEndToEndTest)
#include "tst_playbackendtoend.moc"
