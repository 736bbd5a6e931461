/*
 * Checks the MPRIS service from end to end on a private session bus. One connection registers
 * MprisService. A second connection acts as an outside client: it makes real method calls and
 * Properties Get/Set calls, and BusSignalRecorder collects the PropertiesChanged and Seeked
 * signals it receives. The tests drive the service through NowPlayingCenter (info, audio-loaded
 * flag, volume, seeks) and spy on RemoteCommandCenter for the commands it emits. Some tests add a
 * Controller whose MusicPlayerManager shares both centres, to see what bus commands do to playback
 * and statistics. The bus, connections, centres and service are built once in initTestCase and
 * shared by every test, so init and the tests' final lines reset the state that would otherwise
 * leak into the next test.
 */
#include "ConsoleCapture.h"
#include "MprisService.h"
#include "NowPlayingCenter.h"
#include "PlayerStores.h"
#include "PrivateSessionBus.h"
#include "RemoteCommandCenter.h"
#include "TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

// Receives the player's bus signals on the client connection.
class BusSignalRecorder : public QObject
{
    Q_OBJECT
public:
    // One entry per PropertiesChanged on the player interface, holding only the changed-properties
    // map; the invalidated-properties list is dropped.
    QList<QVariantMap> propertyChanges;
    // Positions from Seeked signals, in microseconds, in the order they arrived.
    QList<qlonglong> seeks;

signals:
    // Emitted after either list grows, so waitForSignals can wait on one signal for both kinds.
    void received();

public slots:
    // The filter keeps changes from other interfaces on the same object path out of
    // propertyChanges, so counts passed to waitForSignals cover only player-interface changes and
    // seeks.
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == MprisService::playerInterface) {
            propertyChanges.append(changed);
            emit received();
        }
    }
    void onSeeked(qlonglong position)
    {
        seeks.append(position);
        emit received();
    }
};

// The app's controller behind the service: real stores and statistics in a temporary folder, a
// fake audio output, and the service's now-playing centre and command centre.
struct Controller
{
    // Declared before player so it is built first: player's initializer takes references to its
    // members, and members are constructed in declaration order.
    PlayerStores stores;
    MusicPlayerManager player;

    // Both centres are the test's shared ones, so the service already on the bus publishes this
    // player's now-playing updates, and bus commands reach this player.
    Controller(NowPlayingCenter &nowPlaying, RemoteCommandCenter &commands)
        : player({stores.factory, stores.settings, stores.playlistState, stores.statistics, stores.logger, nowPlaying,
                  commands})
    {
    }

    // What the writes queued so far have recorded.
    AppStatistics totals()
    {
        // Statistics writes are queued, so without this wait the read could miss the session just
        // closed; a missing statistics row yields a default-constructed AppStatistics.
        stores.statistics.database().waitForWrites();
        return stores.statistics.getAppStatistics().value_or(AppStatistics());
    }
};

class MprisTest : public QObject
{
    Q_OBJECT

private:
    static inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

    // Created first in initTestCase; its root() is the folder the artwork paths are built under.
    std::unique_ptr<TestEnvironment> m_env;
    // A bus daemon owned by the test, started in initTestCase; both connections point at its
    // address.
    PrivateSessionBus m_bus;
    // The service and the client use separate connections, so calls and signals pass through the
    // daemon as they would for another process.
    std::unique_ptr<QDBusConnection> m_serviceSide;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<NowPlayingCenter> m_nowPlaying;
    std::unique_ptr<RemoteCommandCenter> m_commands;
    std::unique_ptr<MprisService> m_service;
    std::unique_ptr<BusSignalRecorder> m_recorder;

    // A real call through the daemon.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        // Addressed to the service's well-known name and object path, so the daemon routes it to
        // whichever connection owns that name.
        QDBusMessage message =
            QDBusMessage::createMethodCall(MprisService::serviceName, MprisService::objectPath, interface, method);
        message.setArguments(arguments);
        // The reply can be an error message; tests check its type rather than assuming success.
        return PrivateSessionBus::call(*m_client, message);
    }

    QVariant property(const QString &interface, const QString &name)
    {
        // Properties.Get returns the value wrapped in a D-Bus variant. On an error reply the
        // arguments are empty, value(0) gives an invalid QVariant, and the result is an invalid
        // QVariant.
        const QDBusMessage reply = call(propertiesInterface, QStringLiteral("Get"), {interface, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QVariantMap metadata()
    {
        // Metadata travels as a{sv} and arrives as a QDBusArgument inside the variant; qdbus_cast
        // demarshals it. With no current song the result is an empty map.
        return qdbus_cast<QVariantMap>(property(MprisService::playerInterface, QStringLiteral("Metadata")));
    }

    static NowPlayingInfo playingInfo()
    {
        NowPlayingInfo info;
        // A fresh random id on each call, so two calls describe different tracks, as the "another
        // song" step relies on.
        info.songId = QUuid::createUuid();
        info.title = QStringLiteral("Song A");
        info.artist = QStringLiteral("Artist A");
        info.album = QStringLiteral("Album A");
        // With these values the service reports Playing, a Position of 10000000 µs (10 s) and an
        // mpris:length of 200000000 µs.
        info.duration = 200.0;
        info.elapsedTime = 10.0;
        info.playbackRate = 1.0;
        return info;
    }

    static QVariantMap metadataOf(const QVariantMap &changed)
    {
        return qdbus_cast<QVariantMap>(changed.value(QStringLiteral("Metadata")));
    }

    // Counts the totals in both lists since init cleared them, not the arrivals since this call.
    // Each wait allows up to 10 s; a failing QVERIFY returns only from this helper and records the
    // failure for the running test.
    void waitForSignals(qsizetype count)
    {
        QSignalSpy received(m_recorder.get(), &BusSignalRecorder::received);
        while (m_recorder->propertyChanges.size() + m_recorder->seeks.size() < count)
            QVERIFY(received.wait(10000));
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        QString error;
        // On failure the daemon's error text becomes the failure message.
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        // Named connections, so cleanupTestCase can disconnect them by name.
        m_serviceSide = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("mpris-service")));
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("mpris-client")));
        QVERIFY(m_serviceSide->isConnected());
        QVERIFY(m_client->isConnected());

        m_nowPlaying = std::make_unique<NowPlayingCenter>();
        m_commands = std::make_unique<RemoteCommandCenter>();
        m_service = std::make_unique<MprisService>(m_nowPlaying.get(), m_commands.get());
        // Registration takes the well-known name and exports the object on the service-side
        // connection only.
        QVERIFY(m_service->registerOn(*m_serviceSide));

        m_recorder = std::make_unique<BusSignalRecorder>();
        // The empty service string matches the signal from any sender. The slot signature must
        // match PropertiesChanged's s, a{sv}, as arguments or the connect fails.
        QVERIFY(m_client->connect(QString(), MprisService::objectPath, propertiesInterface,
                                  QStringLiteral("PropertiesChanged"), m_recorder.get(),
                                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList))));
        // Seeked carries a single int64 position in microseconds.
        QVERIFY(m_client->connect(QString(), MprisService::objectPath, MprisService::playerInterface,
                                  QStringLiteral("Seeked"), m_recorder.get(), SLOT(onSeeked(qlonglong))));
    }

    void cleanupTestCase()
    {
        // The service goes before its connection is closed, while the connection is still valid.
        m_service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client"));
    }

    void init()
    {
        // Every test starts with no current song; the change this may announce is among the
        // signals the round trip below flushes.
        m_nowPlaying->clearNowPlayingInfo();
        // A round trip: every signal the service sent before has reached the client after it.
        property(rootInterface, QStringLiteral("Identity"));
        // Cleared only after the round trip, so stale signals cannot count towards any test's
        // waitForSignals.
        m_recorder->propertyChanges.clear();
        m_recorder->seeks.clear();
    }

    void rootInterfaceTellsWhatTheAppIs()
    {
        QCOMPARE(property(rootInterface, QStringLiteral("Identity")).toString(), QStringLiteral("Quavermill"));
        // Names the installed desktop entry, so shells show the app's name and icon.
        QCOMPARE(property(rootInterface, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("quavermill"));
        // The service offers no quit, raise, track list or URI opening, and reports that here.
        QCOMPARE(property(rootInterface, QStringLiteral("CanQuit")).toBool(), false);
        QCOMPARE(property(rootInterface, QStringLiteral("CanRaise")).toBool(), false);
        QCOMPARE(property(rootInterface, QStringLiteral("HasTrackList")).toBool(), false);
        QCOMPARE(property(rootInterface, QStringLiteral("SupportedUriSchemes")).toStringList(), QStringList());
        QCOMPARE(property(rootInterface, QStringLiteral("SupportedMimeTypes")).toStringList(), QStringList());
        // Raise and Quit still answer with a normal reply even though CanRaise and CanQuit are
        // false.
        QCOMPARE(call(rootInterface, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(call(rootInterface, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    }

    void commandsReachTheCommandCenter_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("command");
        // SIGNAL() gives the string form QSignalSpy's const char* constructor takes, so one column
        // can name a different command signal per row.
        QTest::newRow("Play") << "Play" << QByteArray(SIGNAL(playCommand()));
        QTest::newRow("Pause") << "Pause" << QByteArray(SIGNAL(pauseCommand()));
        QTest::newRow("PlayPause") << "PlayPause" << QByteArray(SIGNAL(togglePlayPauseCommand()));
        QTest::newRow("Stop") << "Stop" << QByteArray(SIGNAL(stopCommand()));
        QTest::newRow("Next") << "Next" << QByteArray(SIGNAL(nextTrackCommand()));
        QTest::newRow("Previous") << "Previous" << QByteArray(SIGNAL(previousTrackCommand()));
    }
    void commandsReachTheCommandCenter()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, command);
        QSignalSpy spy(m_commands.get(), command.constData());
        // None of these plain commands may also trigger a position change.
        QSignalSpy anyPosition(m_commands.get(), &RemoteCommandCenter::changePlaybackPositionCommand);
        // Commands succeed also when there is nothing to play.
        QCOMPARE(call(MprisService::playerInterface, method).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(spy.size(), 1);
        QVERIFY(anyPosition.isEmpty());
    }

    // Microseconds become seconds: 12500000 µs is 12.5 s. The end bound is inclusive: 200000000 µs
    // is accepted and 200000001 µs is ignored. A length of 0 removes the upper bound but not the
    // lower one. Seek is relative to the elapsed 10 s, so +2 s gives 12.0 and -13 s gives -3.0,
    // which is passed on as it is.
    void positionCommands_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("currentTrack"); // SetPosition names the current track
        QTest::addColumn<qlonglong>("microseconds");
        QTest::addColumn<double>("length"); // the track's, in seconds; 0: not known
        QTest::addColumn<double>("expected"); // -1: no command
        QTest::newRow("SetPosition") << "SetPosition" << true << qlonglong(12500000) << 200.0 << 12.5;
        QTest::newRow("SetPosition at the very end") << "SetPosition" << true << qlonglong(200000000) << 200.0 << 200.0;
        QTest::newRow("SetPosition beyond the end is ignored")
            << "SetPosition" << true << qlonglong(200000001) << 200.0 << -1.0;
        QTest::newRow("SetPosition before the start is ignored") << "SetPosition" << true << qlonglong(-1) << 200.0 << -1.0;
        QTest::newRow("SetPosition for another track") << "SetPosition" << false << qlonglong(1000000) << 200.0 << -1.0;
        // A track whose length is not known has no end to be beyond.
        QTest::newRow("SetPosition, length unknown") << "SetPosition" << true << qlonglong(12500000) << 0.0 << 12.5;
        QTest::newRow("SetPosition far on, length unknown")
            << "SetPosition" << true << qlonglong(7200000000) << 0.0 << 7200.0;
        QTest::newRow("SetPosition before the start, length unknown")
            << "SetPosition" << true << qlonglong(-1) << 0.0 << -1.0;
        QTest::newRow("Seek forward from the position") << "Seek" << true << qlonglong(2000000) << 200.0 << 12.0;
        QTest::newRow("Seek backward") << "Seek" << true << qlonglong(-13000000) << 200.0 << -3.0;
    }
    void positionCommands()
    {
        QFETCH(QString, method);
        QFETCH(bool, currentTrack);
        QFETCH(qlonglong, microseconds);
        QFETCH(double, length);
        QFETCH(double, expected);
        NowPlayingInfo info = playingInfo();
        // Only the length varies by row; elapsed time stays at 10 s, which Seek rows depend on.
        info.duration = length;
        m_nowPlaying->setNowPlayingInfo(info);
        QSignalSpy spy(m_commands.get(), &RemoteCommandCenter::changePlaybackPositionCommand);
        QVariantList arguments;
        // SetPosition takes a track id object path before the position; Seek takes only the
        // offset.
        if (method == QLatin1String("SetPosition")) {
            const QUuid track = currentTrack ? info.songId : QUuid::createUuid();
            arguments << QVariant::fromValue(QDBusObjectPath(MprisService::trackIdFor(track)));
        }
        arguments << microseconds;
        QCOMPARE(call(MprisService::playerInterface, method, arguments).type(), QDBusMessage::ReplyMessage);
        // -1 is the data rows' exact sentinel for "no command", so comparing floats exactly is
        // intended here.
        if (expected == -1.0) {
            QVERIFY(spy.isEmpty());
        } else {
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy.first().first().toDouble(), expected);
        }
    }

    void propertiesFollowTheNowPlayingInfo()
    {
        QCOMPARE(property(MprisService::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
        QVERIFY(metadata().isEmpty());

        NowPlayingInfo info = playingInfo();
        // The space in the file name checks that artUrl is a properly encoded file URL, not the
        // raw path.
        info.artworkPath = m_env->root() + QStringLiteral("/MusicCovers/a b.jpg");
        m_nowPlaying->setNowPlayingInfo(info);
        QCOMPARE(property(MprisService::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Playing"));
        QCOMPARE(property(MprisService::playerInterface, QStringLiteral("Position")).toLongLong(), 10000000);
        const QVariantMap map = metadata();
        QCOMPARE(map.value(QStringLiteral("xesam:title")).toString(), info.title);
        QCOMPARE(map.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{info.artist});
        QCOMPARE(map.value(QStringLiteral("xesam:album")).toString(), info.album);
        QCOMPARE(map.value(QStringLiteral("mpris:length")).toLongLong(), 200000000);
        QCOMPARE(map.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 MprisService::trackIdFor(info.songId));
        QCOMPARE(map.value(QStringLiteral("mpris:artUrl")).toString(),
                 QUrl::fromLocalFile(info.artworkPath).toString());

        // The next refresh goes out before its cover has been read again: the picture stays.
        info.playbackRate = 0.0;
        // An empty artwork path for the same song keeps the artUrl already published, as the
        // comparison below expects.
        info.artworkPath.clear();
        m_nowPlaying->setNowPlayingInfo(info);
        QCOMPARE(property(MprisService::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Paused"));
        QVERIFY(metadata().contains(QStringLiteral("mpris:artUrl")));

        // A new songId with no artwork drops the artUrl, so a cover never carries over to another
        // song.
        NowPlayingInfo another = playingInfo(); // another song, without a cover
        m_nowPlaying->setNowPlayingInfo(another);
        QVERIFY(!metadata().contains(QStringLiteral("mpris:artUrl")));

        m_nowPlaying->setNowPlayingInfo(NowPlayingInfo{}); // no current song
        QCOMPARE(property(MprisService::playerInterface, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
        QVERIFY(metadata().isEmpty());
    }

    // Each flag tells whether its command would act: without a song or an audio player it would not.
    void canFlagsAreHonest_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("canMove"); // CanGoNext, CanGoPrevious
        QTest::addColumn<bool>("canPlay"); // CanPlay, CanPause
        QTest::addColumn<bool>("canSeek");
        // Expected results: moving follows having a song, play and pause follow audio being
        // loaded, and seeking needs both plus a known length. CanControl is true in every row.
        QTest::newRow("nothing loaded") << "none" << false << false << false;
        QTest::newRow("a song shown, its file failed to load") << "song only" << true << false << false;
        QTest::newRow("a song loaded") << "loaded" << true << true << true;
        QTest::newRow("a stream without a known length") << "no length" << true << true << false;
        QTest::newRow("audio loaded, no song (a restore without queue)") << "audio only" << false << true << false;
    }
    void canFlagsAreHonest()
    {
        QFETCH(QString, situation);
        QFETCH(bool, canMove);
        QFETCH(bool, canPlay);
        QFETCH(bool, canSeek);
        NowPlayingInfo info = playingInfo();
        // Only the "no length" row differs from a full song, and only in its duration.
        if (situation == QLatin1String("no length"))
            info.duration = 0.0;
        // The info is published only where a song is shown; "none" and "audio only" keep the
        // cleared info from init.
        if (situation != QLatin1String("none") && situation != QLatin1String("audio only"))
            m_nowPlaying->setNowPlayingInfo(info);
        m_nowPlaying->setAudioLoaded(situation != QLatin1String("none") && situation != QLatin1String("song only"));
        const QString player = MprisService::playerInterface;
        QCOMPARE(property(player, QStringLiteral("CanGoNext")).toBool(), canMove);
        QCOMPARE(property(player, QStringLiteral("CanGoPrevious")).toBool(), canMove);
        QCOMPARE(property(player, QStringLiteral("CanPlay")).toBool(), canPlay);
        QCOMPARE(property(player, QStringLiteral("CanPause")).toBool(), canPlay);
        QCOMPARE(property(player, QStringLiteral("CanSeek")).toBool(), canSeek);
        QCOMPARE(property(player, QStringLiteral("CanControl")).toBool(), true);
        // init clears only the info, so the shared centre's audio-loaded flag must be reset here
        // before the next test.
        m_nowPlaying->setAudioLoaded(false);
    }

    void volumeIsReadAndSet()
    {
        const QString player = MprisService::playerInterface;
        // Publishing 0.7 sends the first of the two changes waited for below.
        m_nowPlaying->setVolume(0.7);
        QCOMPARE(property(player, QStringLiteral("Volume")).toDouble(), 0.7);

        // Setting asks the player, which keeps the value inside 0 to 1 and publishes what it took.
        QSignalSpy asked(m_commands.get(), &RemoteCommandCenter::changeVolumeCommand);
        // Used as the connection's context: the lambda is disconnected when scope is destroyed at
        // the end of this function, so it cannot fire in later tests.
        QObject scope;
        connect(m_commands.get(), &RemoteCommandCenter::changeVolumeCommand, &scope,
                [this](double volume) { m_nowPlaying->setVolume(std::clamp(volume, 0.0, 1.0)); });
        // Properties.Set needs the value wrapped in QDBusVariant so it goes out as a D-Bus
        // variant.
        const QDBusMessage reply = call(propertiesInterface, QStringLiteral("Set"),
                                        {player, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(1.5))});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(asked.size(), 1);
        // The command carries the raw 1.5 requested; only the published value is clamped to 1.0.
        QCOMPARE(asked.first().first().toDouble(), 1.5);
        QCOMPARE(property(player, QStringLiteral("Volume")).toDouble(), 1.0);
        waitForSignals(2); // 0.7, then 1.0
        QCOMPARE(m_recorder->propertyChanges.last().value(QStringLiteral("Volume")).toDouble(), 1.0);
        // Leaves the shared centre at full volume for later tests.
        m_nowPlaying->setVolume(1.0);
    }

    void openUriIsRefusedWithAnError()
    {
        // Play is used as a witness that the refused call triggered nothing.
        QSignalSpy anyCommand(m_commands.get(), &RemoteCommandCenter::playCommand);
        const QDBusMessage reply =
            call(MprisService::playerInterface, QStringLiteral("OpenUri"), {QStringLiteral("file:///tmp/song.flac")});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        // The standard NotSupported error name, with a non-empty message for the caller.
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        QVERIFY(!reply.errorMessage().isEmpty());
        QVERIFY(anyCommand.isEmpty());
        // The service goes on answering.
        QCOMPARE(property(rootInterface, QStringLiteral("Identity")).toString(), QStringLiteral("Quavermill"));
    }

    void changesAreAnnouncedButNotTheTicks()
    {
        NowPlayingInfo info = playingInfo();
        // From the cleared state, the first publish sends one change holding both PlaybackStatus
        // and Metadata.
        m_nowPlaying->setNowPlayingInfo(info);
        waitForSignals(1);
        QCOMPARE(m_recorder->propertyChanges.at(0).value(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Playing"));
        QVERIFY(m_recorder->propertyChanges.at(0).contains(QStringLiteral("Metadata")));

        info.artworkPath = m_env->root() + QStringLiteral("/cover.jpg"); // the cover arrives
        // Adding a cover changes the metadata, so a second change is sent, now with artUrl.
        m_nowPlaying->setNowPlayingInfo(info);
        waitForSignals(2);
        QVERIFY(metadataOf(m_recorder->propertyChanges.at(1)).contains(QStringLiteral("mpris:artUrl")));

        info.artworkPath.clear(); // a progress tick, published before its cover is read again
        info.elapsedTime = 11.0;
        // A new elapsed time with the cover missing sends nothing: Position is not announced, and
        // the cover is kept as before.
        m_nowPlaying->setNowPlayingInfo(info);
        info.artworkPath = m_env->root() + QStringLiteral("/cover.jpg");
        // Restoring the same cover changes no published value, so no signal is sent.
        m_nowPlaying->setNowPlayingInfo(info);
        info.playbackRate = 0.0;
        m_nowPlaying->setNowPlayingInfo(info);
        // 42.25 s goes out as 42250000 µs. Sent last, its arrival means every earlier signal has
        // arrived too, because the bus keeps one sender's messages in order.
        m_nowPlaying->announceSeek(42.25);
        waitForSignals(4);
        // Three changes plus one seek: the two quiet updates above added nothing.
        QCOMPARE(m_recorder->propertyChanges.size(), 3);
        // Only PlaybackStatus changed on pausing; neither Position nor Metadata is included.
        QCOMPARE(m_recorder->propertyChanges.at(2).keys(), QStringList{QStringLiteral("PlaybackStatus")});
        QCOMPARE(m_recorder->propertyChanges.at(2).value(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Paused"));
        QCOMPARE(m_recorder->seeks, QList<qlonglong>{42250000});
    }

    // Stop leaves the song current and loaded, silent at its start, and closes its playing session
    // as partial; Play then starts it over in a new session. Stopped, Stop and Pause change nothing.
    void stopRewindsAndPlayStartsTheSongOver_data()
    {
        QTest::addColumn<bool>("pausedFirst");
        QTest::newRow("while playing") << false;
        QTest::newRow("while paused") << true;
    }
    void stopRewindsAndPlayStartsTheSongOver()
    {
        QFETCH(bool, pausedFirst);
        const QString player = MprisService::playerInterface;
        Controller controller(*m_nowPlaying, *m_commands);
        const Song song = controller.stores.song(QStringLiteral("A"));
        controller.player.playSong(song, {song, controller.stores.song(QStringLiteral("B"))});
        // QPointer turns into null if the player deletes this fake output, which the isNull check
        // below relies on.
        QPointer<FakeAudioPlayer> audio = controller.stores.factory.last();
        // 4000 ms of listening time on the test clock; it becomes the 4 s session total checked
        // after Stop.
        controller.stores.clock.advance(4000);
        audio->position = 42.0;
        // The fake's position is set directly, and updateProgress publishes it as 42 s.
        controller.player.updateProgress();
        if (pausedFirst) {
            QCOMPARE(call(player, QStringLiteral("Pause")).type(), QDBusMessage::ReplyMessage);
            QCOMPARE(property(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
            // Pausing saves the position, so the later 0.0 shows that Stop rewrote it.
            QCOMPARE(controller.stores.settings.settings().lastPlayedPosition, 42.0);
        }
        // Cleared after setup so only Stop's signals are counted: one property change and one seek
        // to 0.
        m_recorder->propertyChanges.clear();
        m_recorder->seeks.clear();

        QCOMPARE(call(player, QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(property(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(property(player, QStringLiteral("Position")).toLongLong(), 0);
        QCOMPARE(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 MprisService::trackIdFor(song.id()));
        QCOMPARE(property(player, QStringLiteral("CanPlay")).toBool(), true);
        waitForSignals(2);
        QCOMPARE(m_recorder->propertyChanges.last().value(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
        QCOMPARE(m_recorder->seeks, QList<qlonglong>{0});
        // The player bar shows the song at its start, not playing.
        QVERIFY(!controller.player.isPlaying());
        QCOMPARE(controller.player.currentTime(), 0.0);
        QCOMPARE(controller.player.currentSong()->id(), song.id());
        QVERIFY(!audio.isNull());
        QVERIFY(!audio->playing);
        QCOMPARE(audio->position, 0.0);
        // The session is closed with its 4 s; a restore would start the song at its beginning.
        QVERIFY(!controller.stores.statistics.currentSession().has_value());
        QCOMPARE(controller.totals().totalDuration, 4);
        QCOMPARE(controller.totals().totalPlayCount, 1);
        QCOMPARE(controller.stores.settings.settings().lastPlayedPosition, 0.0);

        // A snapshot of the fake's call log: the repeated Stop and the Pause below must add
        // nothing to it.
        const QStringList callsWhenStopped = audio->calls;
        QCOMPARE(call(player, QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(call(player, QStringLiteral("Pause")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(property(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(audio->calls, callsWhenStopped);

        controller.stores.clock.advance(3000); // stopped time is no listening time
        QCOMPARE(call(player, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(property(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        QVERIFY(controller.player.isPlaying());
        // Play resumes the output already loaded; the factory made no new one.
        QCOMPARE(controller.stores.factory.last(), audio.data()); // the same audio, not loaded again
        QVERIFY(audio->playing);
        QCOMPARE(audio->position, 0.0);
        QVERIFY(controller.stores.statistics.currentSession().has_value());
        // Play opened a new session, so the play count rises from 1 to 2.
        QCOMPARE(controller.totals().totalPlayCount, 2);
        controller.stores.clock.advance(2000);
        controller.player.pause();
        // 4 s before Stop plus 2 s after Play gives 6; the 3 s spent stopped are not counted.
        QCOMPARE(controller.totals().totalDuration, 6);
        // The controller goes out of scope, but the shared centre would still report audio loaded
        // to later tests.
        m_nowPlaying->setAudioLoaded(false);
    }

    // SetPosition outside the song, or for another track, reaches no player: the song stays where
    // it is (at its end it would move on to the next one).
    void setPositionOutsideTheSongLeavesThePlayerAlone_data()
    {
        QTest::addColumn<bool>("currentTrack");
        QTest::addColumn<qlonglong>("microseconds");
        QTest::addColumn<double>("expected"); // the position afterwards
        QTest::newRow("inside") << true << qlonglong(120000000) << 120.0;
        // Rows other than "inside" expect the 30 s set by the seek below, showing the player was
        // not touched.
        QTest::newRow("beyond the end") << true << qlonglong(500000000) << 30.0;
        QTest::newRow("before the start") << true << qlonglong(-3000000) << 30.0;
        QTest::newRow("another track") << false << qlonglong(120000000) << 30.0;
    }
    void setPositionOutsideTheSongLeavesThePlayerAlone()
    {
        QFETCH(bool, currentTrack);
        QFETCH(qlonglong, microseconds);
        QFETCH(double, expected);
        Controller controller(*m_nowPlaying, *m_commands);
        const Song song = controller.stores.song(QStringLiteral("A"));
        controller.player.playSong(song, {song, controller.stores.song(QStringLiteral("B"))});
        // 30 s is the position the rejected rows must leave unchanged.
        controller.player.seek(30.0);
        const QUuid track = currentTrack ? song.id() : QUuid::createUuid();
        QCOMPARE(call(MprisService::playerInterface, QStringLiteral("SetPosition"),
                      {QVariant::fromValue(QDBusObjectPath(MprisService::trackIdFor(track))), microseconds})
                     .type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(controller.player.currentTime(), expected);
        // Checked on the fake output as well as the manager, so neither was moved.
        QCOMPARE(controller.stores.factory.last()->position, expected);
        QCOMPARE(controller.player.currentSong()->id(), song.id());
        // The player stays on the same song and keeps playing, so it did not move on to the next
        // one.
        QVERIFY(controller.player.isPlaying());
        m_nowPlaying->setAudioLoaded(false);
    }

    void withoutABusItPrintsOneLineAndCarriesOn_data()
    {
        QTest::addColumn<bool>("nameTaken");
        QTest::newRow("no bus") << false;
        QTest::newRow("name already taken") << true;
    }
    void withoutABusItPrintsOneLineAndCarriesOn()
    {
        QFETCH(bool, nameTaken);
        // Each row gets its own connection name ("second-0" or "second-1"), which it disconnects
        // again by name afterwards.
        const QString connectionName = QStringLiteral("second-") + QString::number(nameTaken);
        // One row connects to the same bus, where the first service already owns the name; the
        // other gets a connection to an address that does not exist, so it is not connected.
        QDBusConnection connection = nameTaken
                                         ? QDBusConnection::connectToBus(m_bus.address(), connectionName)
                                         : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                         connectionName);
        NowPlayingCenter nowPlaying;
        RemoteCommandCenter commands;
        {
            // Local centres keep this service separate from the shared ones the other tests use.
            MprisService second(&nowPlaying, &commands);
            ConsoleCapture console;
            // Registration fails in both cases and prints exactly one line with the service's
            // prefix.
            QVERIFY(!second.registerOn(connection));
            QCOMPARE(console.lines().size(), 1);
            QVERIFY(console.lines().first().startsWith(QStringLiteral("[MPRIS] ")));
            // The local centre is used after the failed registration to check that publishing
            // still goes through the service with no bus behind it.
            nowPlaying.setNowPlayingInfo(playingInfo()); // publishing still works without a bus
        }
        // After the inner scope ends, the second service and the console capture are gone before
        // the connection is closed.
        QDBusConnection::disconnectFromBus(connectionName);
        // The first service still owns the name.
        QCOMPARE(property(rootInterface, QStringLiteral("Identity")).toString(), QStringLiteral("Quavermill"));
    }
};

// A core application without a GUI, which is enough for the event loop that D-Bus delivery and
// QSignalSpy::wait need.
QTEST_GUILESS_MAIN(MprisTest)
#include "tst_mpris.moc"
