#include "AudioFixtures.h"
#include "GStreamerAudioPlayer.h"
#include "SilentClip.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

// The real player with a synchronised fakesink, so time passes as in playback without a sound card.
class GStreamerAudioPlayerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;
    QHash<QString, QString> m_tones; // format -> file of 0.4 s
    GStreamerAudioPlayerFactory m_factory{GStreamerAudioPlayerFactory::silentOutput};

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    std::unique_ptr<AudioPlayer> open(const QString &format, bool inMemory, QString *error)
    {
        const QString path = m_tones.value(format);
        return inMemory ? m_factory.createFromData(contents(path), format, error)
                        : m_factory.createFromFile(path, error);
    }

    static void addFormatRows()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("inMemory");
        for (const QString &format : AudioFixtures::formats()) {
            QTest::newRow(qPrintable(format + QStringLiteral(" in memory"))) << format << true;
            QTest::newRow(qPrintable(format + QStringLiteral(" streamed"))) << format << false;
        }
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        QString error;
        QVERIFY2(GStreamerAudioPlayerFactory::initialize(&error), qPrintable(error));
        for (const QString &format : AudioFixtures::formats()) {
            const QString path = AudioFixtures::makeTone(m_env->root(), QStringLiteral("tone"), format, 0.4, &error);
            QVERIFY2(!path.isEmpty(), qPrintable(error));
            m_tones.insert(format, path);
        }
    }

    void loadsEveryFormat_data() { addFormatRows(); }
    void loadsEveryFormat()
    {
        QFETCH(QString, format);
        QFETCH(bool, inMemory);
        QString error;
        const auto player = open(format, inMemory, &error);
        QVERIFY2(player, qPrintable(error));
        QCOMPARE(player->currentTime(), 0.0);
        // Raw ADTS tells no length before it is played through; the caller uses the song's then.
        if (format != QLatin1String("aac") || player->duration() > 0)
            QVERIFY2(qAbs(player->duration() - 0.4) < 0.1, qPrintable(QString::number(player->duration())));
    }

    void seeksWhilePaused_data() { addFormatRows(); }
    void seeksWhilePaused()
    {
        QFETCH(QString, format);
        QFETCH(bool, inMemory);
        if (format == QLatin1String("aac"))
            QSKIP("raw ADTS has no index to seek by");
        QString error;
        const auto player = open(format, inMemory, &error);
        QVERIFY2(player, qPrintable(error));
        player->setCurrentTime(0.25);
        QVERIFY2(qAbs(player->currentTime() - 0.25) < 0.03, qPrintable(QString::number(player->currentTime())));
    }

    void playsToTheEndOnTheMainThread_data() { addFormatRows(); }
    void playsToTheEndOnTheMainThread()
    {
        QFETCH(QString, format);
        QFETCH(bool, inMemory);
        QString error;
        const auto player = open(format, inMemory, &error);
        QVERIFY2(player, qPrintable(error));
        QThread *deliveredOn = nullptr;
        connect(player.get(), &AudioPlayer::finishedPlaying, this, [&] { deliveredOn = QThread::currentThread(); });
        QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
        QSignalSpy failed(player.get(), &AudioPlayer::decodeErrorOccurred);
        player->setVolume(0.5f);
        player->play();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QVERIFY(failed.isEmpty());
    }

    void pauseKeepsThePosition()
    {
        QString error;
        const auto player = open(QStringLiteral("flac"), true, &error);
        QVERIFY2(player, qPrintable(error));
        player->setCurrentTime(0.1);
        player->play();
        player->pause();
        const double paused = player->currentTime();
        QVERIFY(paused >= 0.09);
        QVERIFY(paused < 0.4);
        QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
        player->play();
        QVERIFY(finished.wait(10000));
    }

    void silentClipLoopsThenFinishesOnce()
    {
        QString error;
        auto player = m_factory.createFromData(SilentClip::wave(), AudioTypeHint::wave, &error);
        QVERIFY2(player, qPrintable(error));
        QVERIFY(qAbs(player->duration() - SilentClip::clipSeconds) < 0.005);
        player->setNumberOfLoops(2);
        QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
        QElapsedTimer clock;
        clock.start();
        player->play();
        QVERIFY(finished.wait(10000));
        // The sink is synchronised: three plays of 0.1 s cannot end sooner.
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(150); // one more clip length: no second end may follow
        QCOMPARE(finished.size(), 1);
    }

    void unplayableInputFailsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // written to a file named like an mp3
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<bool>("missing");
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("noise in memory") << noise << true << false;
        QTest::newRow("noise streamed") << noise << false << false;
        QTest::newRow("text streamed") << QByteArray("hello, not audio\n") << false << false;
        QTest::newRow("empty file streamed") << QByteArray() << false << false;
        QTest::newRow("missing file") << QByteArray() << false << true;
    }
    void unplayableInputFailsAtOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, inMemory);
        QFETCH(bool, missing);
        const QString path = m_env->root() + QStringLiteral("/bad-") + QString::number(qHash(QTest::currentDataTag())) +
                             QStringLiteral(".mp3");
        if (!missing) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QString error;
        const auto player = inMemory ? m_factory.createFromData(bytes, QStringLiteral("mp3"), &error)
                                     : m_factory.createFromFile(path, &error);
        QVERIFY(!player);
        QVERIFY(!error.isEmpty());
    }

    void unknownSinkIsALoadError()
    {
        GStreamerAudioPlayerFactory factory(QStringLiteral("no-such-sink-element"));
        QString error;
        QVERIFY(!factory.createFromFile(m_tones.value(QStringLiteral("wav")), &error));
        QVERIFY(error.contains(QStringLiteral("no-such-sink-element")));
    }

    void releasedPlayerSendsNothing()
    {
        QString error;
        auto player = open(QStringLiteral("wav"), true, &error);
        QVERIFY2(player, qPrintable(error));
        int callbacks = 0;
        connect(player.get(), &AudioPlayer::finishedPlaying, this, [&] { ++callbacks; });
        player->setCurrentTime(0.35);
        player->play();
        player.reset();
        QTest::qWait(300);
        QCOMPARE(callbacks, 0);
    }
};

QTEST_GUILESS_MAIN(GStreamerAudioPlayerTest)
#include "tst_gstreameraudioplayer.moc"
