#pragma once

#include "AudioPlayer.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// An audio player without sound: it records what it is asked and reports the end of the file or
// a decoding error when the test says so. Its position moves only when the test sets it.
class FakeAudioPlayer final : public AudioPlayer
{
    Q_OBJECT
public:
    explicit FakeAudioPlayer(double duration) : m_duration(duration) {}

    void prepareToPlay() override { calls.append(QStringLiteral("prepareToPlay")); }
    void play() override { calls.append(QStringLiteral("play")); playing = true; }
    void pause() override { calls.append(QStringLiteral("pause")); playing = false; }
    void stop() override
    {
        calls.append(QStringLiteral("stop"));
        playing = false;
        position = 0.0;
    }
    double duration() const override { return m_duration; }
    double currentTime() const override { return position; }
    void setCurrentTime(double seconds) override { position = seconds; }
    float volume() const override { return m_volume; }
    void setVolume(float volume) override { m_volume = usableVolume(volume, m_volume); }
    int numberOfLoops() const override { return m_loops; }
    void setNumberOfLoops(int loops) override { m_loops = loops; }

    void finish(bool successfully) { emit finishedPlaying(successfully); }
    void failDecoding(const QString &error) { emit decodeErrorOccurred(error); }

    QStringList calls;
    bool playing = false;
    double position = 0.0;

private:
    double m_duration;
    float m_volume = 1.0f;
    int m_loops = 0;
};

// "Decodes" tiny text files: "FAKE <seconds>" plays for that long, anything else fails. The
// silent clip (a WAVE stream) plays for 0.1 s unless silentClipFails is set.
class FakeAudioPlayerFactory final : public AudioPlayerFactory
{
public:
    struct Request
    {
        bool inMemory = false;
        QString typeHint; // in memory only
        qint64 size = 0;  // in memory only
        QString filePath; // streamed only
    };

    std::unique_ptr<AudioPlayer> createFromData(const QByteArray &data, const QString &typeHint,
                                                QString *error) override;
    std::unique_ptr<AudioPlayer> createFromFile(const QString &filePath, QString *error) override;

    FakeAudioPlayer *last() const { return players.isEmpty() ? nullptr : players.last().data(); }

    QList<Request> requests;
    QList<QPointer<FakeAudioPlayer>> players;
    bool silentClipFails = false;

private:
    std::unique_ptr<AudioPlayer> decode(const QByteArray &head, QString *error);
};
