#pragma once

#include "AudioPlayer.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <memory>

namespace BenchSupport {

// Plays nothing and costs nothing: the benchmarks measure lists and views, not the audio. Where
// time passes, the position runs on while it "plays", so that the views move as in playback.
class SilentPlayer final : public AudioPlayer
{
public:
    explicit SilentPlayer(double seconds, bool timePasses = false) : m_duration(seconds), m_timePasses(timePasses) {}

    void prepareToPlay() override {}
    void play() override
    {
        if (m_timePasses && !m_playing.isValid())
            m_playing.start();
    }
    void pause() override
    {
        m_position = currentTime();
        m_playing.invalidate();
    }
    void stop() override
    {
        m_playing.invalidate();
        m_position = 0;
    }
    double duration() const override { return m_duration; }
    double currentTime() const override
    {
        return m_playing.isValid() ? std::min(m_duration, m_position + double(m_playing.elapsed()) / 1000.0) : m_position;
    }
    void setCurrentTime(double seconds) override
    {
        m_position = seconds;
        if (m_playing.isValid())
            m_playing.restart();
    }
    float volume() const override { return 1.0f; }
    void setVolume(float) override {}
    int numberOfLoops() const override { return 0; }
    void setNumberOfLoops(int) override {}

private:
    double m_duration;
    bool m_timePasses;
    double m_position = 0;
    QElapsedTimer m_playing; // valid while time passes
};

// Every song "loads" as a silent player of the same length.
class SilentPlayers final : public AudioPlayerFactory
{
public:
    explicit SilentPlayers(double seconds, bool timePasses = false) : m_seconds(seconds), m_timePasses(timePasses) {}

    std::unique_ptr<AudioPlayer> createFromData(const QByteArray &, const QString &, QString *) override
    {
        return std::make_unique<SilentPlayer>(m_seconds, m_timePasses);
    }
    std::unique_ptr<AudioPlayer> createFromFile(const QString &, QString *) override
    {
        return std::make_unique<SilentPlayer>(m_seconds, m_timePasses);
    }

private:
    double m_seconds;
    bool m_timePasses;
};

} // namespace BenchSupport
