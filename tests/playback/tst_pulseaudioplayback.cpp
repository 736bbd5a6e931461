// The real player on a real sound server: a PulseAudio server of this test's own, with a null
// sink whose monitor is recorded. Its timing shows only there: pulsesink starts a player that
// waited before its first play as late as it waited, which a fakesink never shows.
#include "AudioFixtures.h"
#include "GStreamerAudioPlayer.h"
#include "PlayerStores.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// A PulseAudio server in a private runtime folder, with one null sink ("null", monitored by
// "null.monitor") and a socket that takes clients without a cookie. It is killed when this goes,
// and by the kernel when the test process dies first.
class PrivatePulseServer
{
public:
    PrivatePulseServer() = default;
    ~PrivatePulseServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    PrivatePulseServer(const PrivatePulseServer &) = delete;
    PrivatePulseServer &operator=(const PrivatePulseServer &) = delete;

    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("pulseaudio")); }

    bool start(QString *error)
    {
        if (!m_runtime.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        // Everything the server keeps (runtime files, cookie, state) stays in the private folder,
        // so that tests running at the same time never meet one another's server.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : {QStringLiteral("HOME"), QStringLiteral("XDG_RUNTIME_DIR"),
                                        QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_STATE_HOME"),
                                        QStringLiteral("PULSE_RUNTIME_PATH"), QStringLiteral("PULSE_STATE_PATH")})
            environment.insert(variable, m_runtime.path());
        for (const QString &variable : {QStringLiteral("PULSE_SERVER"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                        QStringLiteral("DISPLAY")})
            environment.remove(variable);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(logPath());
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(program(), {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--exit-idle-time=-1"),
                                    QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                                    QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"),
                                    QStringLiteral("--load=module-null-sink"),
                                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                                        + socketPath()});
        if (!m_process.waitForStarted(5000)) {
            *error = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
            return false;
        }
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            if (probe.waitForConnected(200))
                return true;
            QTest::qWait(50);
        }
        m_process.kill();
        m_process.waitForFinished(5000);
        QFile log(logPath());
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("pulseaudio did not take clients: ") + QString::fromLocal8Bit(log.read(4096));
        return false;
    }

    QString socketPath() const { return m_runtime.filePath(QStringLiteral("native")); }
    QString logPath() const { return m_runtime.filePath(QStringLiteral("server.log")); }
    QString serverAddress() const { return QStringLiteral("unix:") + socketPath(); }

private:
    QTemporaryDir m_runtime;
    QProcess m_process;
};

// Records the null sink's monitor, as 16-bit mono samples, into a file.
class MonitorRecorder
{
public:
    MonitorRecorder(const QString &server, const QString &file) : m_file(file)
    {
        const QString description =
            QStringLiteral("pulsesrc server=\"%1\" device=null.monitor ! audioconvert ! audioresample ! "
                           "audio/x-raw,format=S16LE,channels=1,rate=%2 ! filesink location=\"%3\"")
                .arg(server)
                .arg(rate)
                .arg(file);
        GError *error = nullptr;
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
        if (error) {
            m_error = QString::fromUtf8(error->message);
            g_clear_error(&error);
        }
    }
    ~MonitorRecorder() { release(); }
    MonitorRecorder(const MonitorRecorder &) = delete;
    MonitorRecorder &operator=(const MonitorRecorder &) = delete;

    static constexpr int rate = 44100;

    bool start(QString *error)
    {
        if (!m_pipeline || !m_error.isEmpty()) {
            *error = m_error;
            return false;
        }
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        if (gst_element_get_state(m_pipeline, nullptr, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_FAILURE) {
            *error = QStringLiteral("the monitor cannot be recorded");
            return false;
        }
        return true;
    }

    // The samples recorded so far.
    QList<qint16> stop()
    {
        release();
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        QList<qint16> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
        return samples;
    }

private:
    void release()
    {
        if (!m_pipeline)
            return;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }

    QString m_file;
    QString m_error;
    GstElement *m_pipeline = nullptr;
};

// Where sound first reaches the recording, in seconds; negative when it stays silent.
double firstSound(const QList<qint16> &samples)
{
    constexpr int loud = 1000; // the fixtures' tone peaks at about 4,000
    const auto found = std::find_if(samples.cbegin(), samples.cend(), [](qint16 sample) { return std::abs(sample) > loud; });
    return found == samples.cend() ? -1.0 : double(found - samples.cbegin()) / MonitorRecorder::rate;
}

} // namespace

class PulseAudioPlaybackTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivatePulseServer> m_server;
    std::unique_ptr<GStreamerAudioPlayerFactory> m_factory;
    QTemporaryDir m_music;
    QString m_songPath;

    // Plays on until the position has passed the target, for at most the bound since the play;
    // answers how long that took in seconds, or a negative number when it did not pass.
    static double secondsUntilPast(MusicPlayerManager &player, const QElapsedTimer &played, double target,
                                   int boundMilliseconds)
    {
        while (played.elapsed() < boundMilliseconds) {
            player.updateProgress(); // the progress timer's tick
            if (player.currentTime() > target)
                return double(played.elapsed()) / 1000.0;
            QTest::qWait(20);
        }
        return -1.0;
    }

private slots:
    void initTestCase()
    {
        if (PrivatePulseServer::program().isEmpty())
            QSKIP("The pulseaudio program is not installed, so there is no sound server to play on.");
        QString error;
        QVERIFY2(GStreamerAudioPlayerFactory::initialize(&error), qPrintable(error));
        m_server = std::make_unique<PrivatePulseServer>();
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // The output as the app has it, named explicitly: autoaudiosink could take another sink.
        m_factory = std::make_unique<GStreamerAudioPlayerFactory>(
            QStringLiteral("pulsesink server=\"%1\"").arg(m_server->serverAddress()));
        m_songPath = AudioFixtures::makeTone(m_music.path(), QStringLiteral("Restored"), QStringLiteral("flac"), 40.0, &error);
        QVERIFY2(!m_songPath.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_factory.reset();
        m_server.reset();
    }

    // The song restored at launch waits, as a user takes a while to press Play; then it plays at
    // once from where it was left, and is heard.
    void theRestoredSongPlaysAtOnceAfterAWait_data()
    {
        QTest::addColumn<QString>("beforePlay");
        QTest::addColumn<double>("start");
        QTest::newRow("restored at 20") << "" << 20.0;
        QTest::newRow("seeked to 10 while paused") << "seek" << 10.0;
        QTest::newRow("paused after playing") << "play and pause" << 20.0;
    }
    void theRestoredSongPlaysAtOnceAfterAWait()
    {
        QFETCH(QString, beforePlay);
        QFETCH(double, start);
        PlayerStores stores;
        MusicPlayerManager player({*m_factory, stores.settings, stores.playlistState, stores.statistics, stores.logger,
                                   stores.nowPlaying, stores.commands});
        const Song song(QStringLiteral("Restored"), QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2024,
                        QStringLiteral("Test"), 40.0, m_songPath, Song::defaultCover);
        // What the restore does at launch.
        player.setCurrentPlaylist({song});
        player.setCurrentIndex(0);
        player.setCurrentSong(song);
        player.prepareSong(song, 20.0);
        QVERIFY(player.hasAudioPlayer());
        QCOMPARE(player.currentTime(), 20.0);
        QVERIFY(qAbs(player.duration() - 40.0) < 0.1);
        if (beforePlay == QLatin1String("seek")) {
            player.seek(10.0);
        } else if (beforePlay == QLatin1String("play and pause")) {
            // Paused once its sound has been going a while: the pipeline itself waits then.
            QElapsedTimer played;
            played.start();
            player.resume();
            QVERIFY(secondsUntilPast(player, played, 21.0, 5000) >= 0);
            player.pause();
            start = player.currentTime();
        }
        QTest::qWait(3000);

        MonitorRecorder recorder(m_server->serverAddress(), stores.env.root() + QStringLiteral("/monitor.raw"));
        QString error;
        QVERIFY2(recorder.start(&error), qPrintable(error));
        QElapsedTimer played;
        played.start();
        player.resume(); // opens the restored song, seeks and plays
        QVERIFY(player.isPlaying());
        const double took = secondsUntilPast(player, played, start + 1.5, 2500);
        const QList<qint16> heard = recorder.stop();
        QVERIFY2(took >= 0, qPrintable(QStringLiteral("the position stood at %1 s, 2.5 s after play from %2 s")
                                           .arg(player.currentTime())
                                           .arg(start)));
        const double soundAfter = firstSound(heard);
        QVERIFY2(soundAfter >= 0, qPrintable(QStringLiteral("%1 s recorded, all silent")
                                                 .arg(double(heard.size()) / MonitorRecorder::rate)));
        QVERIFY2(soundAfter < 2.5, qPrintable(QStringLiteral("the first sound came %1 s after play").arg(soundAfter)));
        player.stop();
    }
};

QTEST_GUILESS_MAIN(PulseAudioPlaybackTest)
#include "tst_pulseaudioplayback.moc"
