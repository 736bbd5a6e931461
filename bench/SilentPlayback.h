#pragma once

#include "AudioPlayer.h"

#include <QString>

#include <memory>

namespace BenchSupport {

// Plays nothing and costs nothing: the benchmarks measure lists and views, not the audio.
class SilentPlayer final : public AudioPlayer
{
public:
    explicit SilentPlayer(double seconds) : m_duration(seconds) {}

    void prepareToPlay() override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    double duration() const override { return m_duration; }
    double currentTime() const override { return m_position; }
    void setCurrentTime(double seconds) override { m_position = seconds; }
    float volume() const override { return 1.0f; }
    void setVolume(float) override {}
    int numberOfLoops() const override { return 0; }
    void setNumberOfLoops(int) override {}

private:
    double m_duration;
    double m_position = 0;
};

// Every song "loads" as a silent player of the same length.
class SilentPlayers final : public AudioPlayerFactory
{
public:
    explicit SilentPlayers(double seconds) : m_seconds(seconds) {}

    std::unique_ptr<AudioPlayer> createFromData(const QByteArray &, const QString &, QString *) override
    {
        return std::make_unique<SilentPlayer>(m_seconds);
    }
    std::unique_ptr<AudioPlayer> createFromFile(const QString &, QString *) override
    {
        return std::make_unique<SilentPlayer>(m_seconds);
    }

private:
    double m_seconds;
};


} // namespace BenchSupport
