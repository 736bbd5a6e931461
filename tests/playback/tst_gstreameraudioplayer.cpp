#include "AudioFixtures.h"
#include "GStreamerAudioPlayer.h"
#include "GStreamerLiveObjects.h"
#include "SilentClip.h"
#include "TagRecordingSink.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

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

    // The loudest sample of the wav tone played at the volume (or at the player's own), as the
    // output receives it.
    double peakPlayedAt(std::optional<float> volume)
    {
        static int run = 0;
        const QString raw = m_env->root() + QStringLiteral("/output-%1.raw").arg(++run);
        GStreamerAudioPlayerFactory toFile(
            QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! filesink location=\"%1\"").arg(raw));
        QString error;
        const auto player = toFile.createFromFile(m_tones.value(QStringLiteral("wav")), &error);
        if (!player) {
            qWarning().noquote() << error;
            return -1;
        }
        if (volume)
            player->setVolume(*volume);
        QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
        player->play();
        if (!finished.wait(10000))
            return -3;
        const QByteArray samples = contents(raw);
        double peak = 0;
        // The audio that waited at the output since the opening was made before the volume was set.
        for (qsizetype i = samples.size() / 2 & ~qsizetype(1); i + 1 < samples.size(); i += 2)
            peak = std::max(peak, std::abs(double(qFromLittleEndian<qint16>(samples.constData() + i))));
        return peak;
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
        GStreamerLiveObjects::trackFromStart();
        QString error;
        QVERIFY2(GStreamerAudioPlayerFactory::initialize(&error), qPrintable(error));
        QVERIFY(TagRecordingSink::registerElement());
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

    // An MP3 with no Xing frame whose first frame's rate is about three times its average, so that
    // GStreamer estimates a third of its length: the player's length is the one counted from its
    // frames in memory, and unknown when it is streamed (the song's own is taken then); a seek far
    // past the estimate plays the song's true rest.
    // A varying rate with no header frame, or two songs joined behind the first one's Xing frame,
    // straight on or behind the tags mp3gain leaves at the end of each: GStreamer's own length would
    // be the first frames' estimate, or the first song's.
    void anMp3OfUntoldLengthHasItsCountedLength_data()
    {
        using enum AudioFixtures::UntoldLengthMp3;
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<bool>("lengthKnown");
        QTest::newRow("varying rate, in memory") << int(varyingRate) << true << true;
        QTest::newRow("varying rate, streamed") << int(varyingRate) << false << false;
        QTest::newRow("two songs joined, in memory") << int(joined) << true << true;
        QTest::newRow("two songs joined, streamed") << int(joined) << false << false;
        QTest::newRow("two songs joined after mp3gain, in memory") << int(joinedAfterMp3gain) << true << true;
    }
    void anMp3OfUntoldLengthHasItsCountedLength()
    {
        QFETCH(int, kind);
        QFETCH(bool, inMemory);
        QFETCH(bool, lengthKnown);
        const QString path = m_env->root() + QStringLiteral("/untold-%1.mp3").arg(kind);
        QString error;
        if (!QFile::exists(path))
            QVERIFY2(AudioFixtures::makeUntoldLengthMp3(path, AudioFixtures::UntoldLengthMp3(kind), &error), qPrintable(error));
        const double frameTime = 1152.0 / 44100.0;
        const double length = AudioFixtures::mp3DecodedSeconds(path, &error);
        QVERIFY2(length > 0, qPrintable(error));
        const bool twoSongs = AudioFixtures::UntoldLengthMp3(kind) != AudioFixtures::UntoldLengthMp3::varyingRate;
        const double tolerance = (twoSongs ? 2 : 1) * frameTime; // a frame a song

        const auto player = inMemory ? m_factory.createFromData(contents(path), QStringLiteral("MP3"), &error)
                                     : m_factory.createFromFile(path, &error);
        QVERIFY2(player, qPrintable(error));
        QVERIFY2(qAbs(player->duration() - (lengthKnown ? length : 0.0)) <= tolerance,
                 qPrintable(QStringLiteral("%1 s for %2 s").arg(player->duration()).arg(length)));

        const double rest = 2.0;
        player->setCurrentTime(length - rest);
        QVERIFY2(qAbs(player->currentTime() - (length - rest)) < 0.1, qPrintable(QString::number(player->currentTime())));
        // The output keeps time: a seek that landed short of the end (the first song's end, taken
        // from its Xing frame) plays on far longer than the rest, one that landed at the end (a byte
        // offset taken from the estimate) ends at once.
        QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
        QElapsedTimer played;
        played.start();
        player->play();
        QVERIFY(finished.wait(20000));
        QVERIFY2(played.elapsed() > 1500 && played.elapsed() < 5500, qPrintable(QString::number(played.elapsed())));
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
        QCOMPARE(finished.size(), 1);

        // Played again, the clip loops as often once more. A second end of the first run would
        // come through the same queue before this run's end, so the next end tells: it must be
        // this run's own, three clip lengths later, and the only one.
        clock.restart();
        player->play();
        QVERIFY(finished.wait(10000));
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.last().first().toBool(), true);
    }

    // Stopped, the sound starts over at the next play: from its start, with every repeat ahead.
    void stopGoesBackToTheStart_data()
    {
        QTest::addColumn<bool>("silentClip");
        QTest::newRow("a song") << false;
        QTest::newRow("the silent clip, looping") << true;
    }
    void stopGoesBackToTheStart()
    {
        QFETCH(bool, silentClip);
        QString error;
        const auto player = silentClip ? m_factory.createFromData(SilentClip::wave(), AudioTypeHint::wave, &error)
                                       : open(QStringLiteral("flac"), true, &error);
        QVERIFY2(player, qPrintable(error));
        if (silentClip)
            player->setNumberOfLoops(2);
        QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
        QElapsedTimer clock;
        clock.start();
        player->play();
        if (silentClip)
            QTest::qWait(150); // a repeat or more is used up
        else
            QTRY_VERIFY_WITH_TIMEOUT(player->currentTime() >= 0.2, 10000);
        player->stop();
        QCOMPARE(player->currentTime(), 0.0);
        QVERIFY(finished.isEmpty());

        // The whole sound again: three clip lengths, or the song's 0.4 s.
        clock.restart();
        player->play();
        QVERIFY(finished.wait(10000));
        QVERIFY2(clock.elapsed() >= (silentClip ? 250 : 350), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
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

    // An end already on its way to the main thread when the owner lets go of the player must not
    // arrive. Kept, the same player delivers it: that shows the end was indeed waiting.
    void releasedPlayerSendsNothing_data()
    {
        QTest::addColumn<bool>("release");
        QTest::newRow("released") << true;
        QTest::newRow("kept") << false;
    }
    void releasedPlayerSendsNothing()
    {
        QFETCH(bool, release);
        QString error;
        auto player = open(QStringLiteral("wav"), true, &error);
        QVERIFY2(player, qPrintable(error));
        int callbacks = 0;
        QObject receiver;
        connect(player.get(), &AudioPlayer::finishedPlaying, &receiver, [&] { ++callbacks; });
        player->setCurrentTime(0.35);
        player->play();
        // The event loop does not run, so the end, once posted, waits in the queue.
        QDeadlineTimer deadline(10000);
        while (player->currentTime() < player->duration() - 0.005 && !deadline.hasExpired())
            QThread::msleep(10);
        QVERIFY(!deadline.hasExpired());
        QThread::msleep(300);
        if (release)
            player.reset();
        QCoreApplication::processEvents();
        QCOMPARE(callbacks, release ? 0 : 1);
    }

    // However a player is used and let go of, nothing of its pipeline stays alive: no element, no
    // bus, no message (a message that nobody releases holds its source, and so the pipeline).
    void aReleasedPlayerLeavesNothingAlive_data()
    {
        QTest::addColumn<QString>("format"); // "silence": the silent clip
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<QString>("use");
        for (const QString &format : AudioFixtures::formats()) {
            QTest::newRow(qPrintable(format + QStringLiteral(" in memory, playing"))) << format << true << "playing";
            QTest::newRow(qPrintable(format + QStringLiteral(" streamed, playing"))) << format << false << "playing";
        }
        QTest::newRow("opened only") << "mp3" << true << "opened";
        QTest::newRow("paused after a seek") << "flac" << false << "paused";
        QTest::newRow("played to its end") << "ogg" << true << "ended";
        QTest::newRow("silent clip looped to its end") << "silence" << true << "ended";
        QTest::newRow("broken data ended it") << "broken" << true << "ended";
        QTest::newRow("failed to open") << "noise" << true << "opened";
    }
    void aReleasedPlayerLeavesNothingAlive()
    {
        QFETCH(QString, format);
        QFETCH(bool, inMemory);
        QFETCH(QString, use);
        QString error;
        const std::optional<GStreamerLiveObjects::Counts> before = GStreamerLiveObjects::count(&error);
        QVERIFY2(before, qPrintable(error));
        {
            std::unique_ptr<AudioPlayer> player;
            if (format == QLatin1String("silence")) {
                player = m_factory.createFromData(SilentClip::wave(), AudioTypeHint::wave, &error);
            } else if (format == QLatin1String("noise")) {
                QVERIFY(!m_factory.createFromData(QByteArray(4096, '\x5a'), QStringLiteral("mp3"), &error));
            } else if (format == QLatin1String("broken")) {
                const QString path = m_env->root() + QStringLiteral("/broken-released.ogg");
                QVERIFY2(AudioFixtures::makeBrokenAfter(path, 1.5, &error), qPrintable(error));
                player = m_factory.createFromData(contents(path), QStringLiteral("ogg"), &error);
            } else {
                player = open(format, inMemory, &error);
            }
            if (format != QLatin1String("noise"))
                QVERIFY2(player, qPrintable(error));
            if (format == QLatin1String("silence"))
                player->setNumberOfLoops(2);
            if (use == QLatin1String("playing")) {
                player->play();
                QTRY_VERIFY_WITH_TIMEOUT(player->currentTime() > 0.1, 10000);
            } else if (use == QLatin1String("paused")) {
                player->setCurrentTime(0.2);
                player->play();
                player->pause();
            } else if (use == QLatin1String("ended")) {
                QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
                player->play();
                QVERIFY(finished.wait(10000));
            }
        }
        QCoreApplication::processEvents();
        const std::optional<GStreamerLiveObjects::Counts> after = GStreamerLiveObjects::count(&error);
        QVERIFY2(after, qPrintable(error));
        QCOMPARE(after->toString(), before->toString());
    }

    // What reaches the output, in a raw file instead of a sound card: no volume amplifies.
    void volumeStaysWithinZeroToOne_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<float>("heard"); // as volume() tells it and the samples show it
        QTest::newRow("half") << 0.5f << 0.5f;
        QTest::newRow("8.0 plays as 1.0") << 8.0f << 1.0f;
        QTest::newRow("infinity plays as 1.0") << std::numeric_limits<float>::infinity() << 1.0f;
        QTest::newRow("negative is silence") << -0.5f << 0.0f;
        QTest::newRow("NaN keeps the level") << std::numeric_limits<float>::quiet_NaN() << 1.0f;
    }
    void volumeStaysWithinZeroToOne()
    {
        QFETCH(float, volume);
        QFETCH(float, heard);
        QString error;
        const auto player = open(QStringLiteral("wav"), true, &error);
        QVERIFY2(player, qPrintable(error));
        player->setVolume(volume);
        QCOMPARE(player->volume(), heard);

        const double reference = peakPlayedAt(std::nullopt);
        QVERIFY(reference > 1000); // the tone is well above the noise
        const double peak = peakPlayedAt(volume);
        QVERIFY2(qAbs(peak / reference - heard) < 0.02, qPrintable(QString::number(peak / reference)));
    }

    // A file whose title runs to a megabyte plays, and every text its tags hand to the output is
    // cut to a length a sound server takes, on a character boundary: pulsesink names its stream
    // after the title, and PulseAudio drops the connection over a name of a megabyte.
    void longTagsReachTheOutputCut_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("inMemory");
        for (const char *format : {"flac", "ogg"}) {
            QTest::addRow("%s in memory", format) << QString::fromLatin1(format) << true;
            QTest::addRow("%s streamed", format) << QString::fromLatin1(format) << false;
        }
    }
    void longTagsReachTheOutputCut()
    {
        QFETCH(QString, format);
        QFETCH(bool, inMemory);
        // Four-byte characters among one-byte ones: a cut by bytes would split one.
        const QString unit = QStringLiteral("a\U0001F3B5");
        const QString title = unit.repeated(1024 * 1024 / 5);
        const QString expected = unit.repeated(GStreamerAudioPlayer::maxOutputTextLength / 2);
        const QString path = m_env->root() + QStringLiteral("/long-title.") + format;
        if (!QFile::exists(path)) {
            QString error;
            QVERIFY2(!AudioFixtures::makeTone(m_env->root(), QStringLiteral("long-title"), format, 0.4, &error).isEmpty(),
                     qPrintable(error));
            // The title goes through a file: a megabyte does not fit in one argument.
            const QString titleFile = m_env->root() + QStringLiteral("/title.txt");
            QVERIFY(AudioFixtures::writeFile(titleFile, title.toUtf8()));
            const QString comments = m_env->root() + QStringLiteral("/comments.txt");
            QVERIFY(AudioFixtures::writeFile(comments, "TITLE=" + title.toUtf8() + "\nARTIST=Ann\n"));
            const bool tagged = format == QLatin1String("flac")
                ? AudioFixtures::run(QStringLiteral("metaflac"),
                                     {QStringLiteral("--no-utf8-convert"), QStringLiteral("--set-tag=ARTIST=Ann"),
                                      QStringLiteral("--set-tag-from-file=TITLE=") + titleFile, path},
                                     &error)
                : AudioFixtures::run(QStringLiteral("vorbiscomment"),
                                     {QStringLiteral("-R"), QStringLiteral("-w"), QStringLiteral("-c"), comments, path},
                                     &error);
            QVERIFY2(tagged, qPrintable(error));
        }
        QVERIFY(QFileInfo(path).size() > 1024 * 1024);

        TagRecordingSink::clear();
        GStreamerAudioPlayerFactory recording(QString::fromLatin1(TagRecordingSink::elementName) + QStringLiteral(" sync=true"));
        QString error;
        auto player = inMemory ? recording.createFromData(contents(path), format, &error)
                               : recording.createFromFile(path, &error);
        QVERIFY2(player, qPrintable(error));
        QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
        player->play();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);

        const QStringList titles = TagRecordingSink::receivedTitles();
        QVERIFY(!titles.isEmpty());
        for (const QString &received : titles)
            QCOMPARE(received, expected);
        for (const QString &text : TagRecordingSink::receivedTexts())
            QVERIFY2(text.toUcs4().size() <= GStreamerAudioPlayer::maxOutputTextLength, qPrintable(text.left(80)));
        QVERIFY(TagRecordingSink::receivedTexts().contains(QStringLiteral("Ann")));
    }

    // Data that breaks after the sound started ends it, unsuccessfully, and nothing is paused.
    // Played again, the player says at once that its data is broken.
    void brokenDataEndsTheSoundUnsuccessfully_data()
    {
        QTest::addColumn<bool>("inMemory");
        QTest::newRow("in memory") << true;
        QTest::newRow("streamed") << false;
    }
    void brokenDataEndsTheSoundUnsuccessfully()
    {
        QFETCH(bool, inMemory);
        const QString path = m_env->root() + QStringLiteral("/broken-") + QString::number(inMemory) + QStringLiteral(".ogg");
        QString error;
        QVERIFY2(AudioFixtures::makeBrokenAfter(path, 1.5, &error), qPrintable(error));
        auto player = inMemory ? m_factory.createFromData(contents(path), QStringLiteral("ogg"), &error)
                               : m_factory.createFromFile(path, &error);
        QVERIFY2(player, qPrintable(error)); // it opens: the break lies further on
        QSignalSpy finished(player.get(), &AudioPlayer::finishedPlaying);
        QSignalSpy failed(player.get(), &AudioPlayer::decodeErrorOccurred);
        QElapsedTimer clock;
        clock.start();
        player->play();
        QVERIFY(finished.wait(10000));
        QVERIFY2(clock.elapsed() >= 100, qPrintable(QString::number(clock.elapsed()))); // it played first
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(failed.isEmpty());

        player->play();
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(finished.size(), 1);
        clock.restart();
        player.reset();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(GStreamerAudioPlayerTest)
#include "tst_gstreameraudioplayer.moc"
