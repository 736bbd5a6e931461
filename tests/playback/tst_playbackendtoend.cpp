#include "AppSettingsManager.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "Clock.h"
#include "GStreamerAudioPlayer.h"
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

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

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

    AppStatistics totals() { return m_statistics->getAppStatistics().value_or(AppStatistics()); }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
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

    void theAppsPlayerCarriesOnWithoutASessionBus()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quavermill-test-bus");
        AppSettingsManager::shared().setPlayMode(QStringLiteral("shuffle"));
        ConsoleCapture console;
        MusicPlayerManager appPlayer;
        QCOMPARE(console.lines().filter(QStringLiteral("[MPRIS] ")).size(), 1);
        QCOMPARE(appPlayer.playModeText(), QStringLiteral("shuffle"));
        appPlayer.seek(3.0); // no song, no bus: nothing breaks
        QCOMPARE(appPlayer.currentTime(), 0.0);
    }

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

    void aRestoredSongResumesFromItsPosition()
    {
        const Song song = tone(QStringLiteral("Restored"), QStringLiteral("mp3"), 0.6);
        m_player->setCurrentPlaylist({song});
        m_player->setCurrentIndex(0);
        m_player->setCurrentSong(song);
        m_player->prepareSong(song, 0.4);
        QVERIFY(!m_player->isPlaying());
        QCOMPARE(m_player->currentTime(), 0.4);
        m_player->resume();
        QVERIFY(m_player->isPlaying());
        m_player->updateProgress();
        QVERIFY2(m_player->currentTime() >= 0.35, qPrintable(QString::number(m_player->currentTime())));
        m_player->stop();
    }

    void mediaKeysReachThePlayerOverMpris()
    {
        PrivateSessionBus bus;
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("e2e-service"));
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("e2e-client"));
        {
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
            m_player->stop();
            QCOMPARE(mpris.playbackStatus(), QStringLiteral("Stopped"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("e2e-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("e2e-client"));
    }
};

QTEST_GUILESS_MAIN(PlaybackEndToEndTest)
#include "tst_playbackendtoend.moc"
