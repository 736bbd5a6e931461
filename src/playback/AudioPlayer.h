#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

// One loaded sound, ready to play. It is created already prepared: creation reads and decodes
// enough of the file to know whether it plays and how long it is, so a failure shows at once.
// It is made to be played soon after: an output may start one left waiting before its first play
// as late as it waited (pulsesink does), so a song that is only shown keeps none.
// Its callbacks are delivered on the main thread; once the owner lets go of it, it falls silent
// and sends nothing more.
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    virtual void prepareToPlay() = 0;
    // Starts, or continues from the current position.
    virtual void play() = 0;
    // Keeps the position.
    virtual void pause() = 0;
    // Stops the sound and goes back to its start, every repeat ahead again: play() starts it over.
    virtual void stop() = 0;

    // Seconds of the loaded audio; 0 when the stream does not tell its length.
    virtual double duration() const = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;

    // 0.0 (silent) to 1.0 (the file's own level). A value outside is brought to the nearer end, so
    // no stored setting can amplify towards clipping; NaN leaves the volume as it was.
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    // The volume an audio player takes when asked for `requested` while at `current`.
    static float usableVolume(float requested, float current)
    {
        if (std::isnan(requested))
            return current;
        return std::clamp(requested, 0.0f, 1.0f);
    }

    // How many more times the sound repeats after its first play.
    virtual int numberOfLoops() const = 0;
    virtual void setNumberOfLoops(int loops) = 0;

signals:
    // The end of the sound (after its last repeat), or unsuccessfully where broken data stops it
    // before that.
    void finishedPlaying(bool successfully);
    // Playing failed for a reason that may pass; the player stops sounding but keeps its position.
    void decodeErrorOccurred(const QString &error);
};

// The hint that comes with in-memory audio: the file's extension as it stands ("flac", "FLAC"),
// or one of these for data without a usable name.
namespace AudioTypeHint {
inline const QString mpegLayer3 = QStringLiteral("mp3");
inline const QString wave = QStringLiteral("wav");
} // namespace AudioTypeHint

// Makes audio players, so that the controller can be given players that need no sound device.
class AudioPlayerFactory
{
public:
    virtual ~AudioPlayerFactory() = default;

    // Null with *error filled when the data cannot be decoded.
    virtual std::unique_ptr<AudioPlayer> createFromData(const QByteArray &data, const QString &typeHint,
                                                        QString *error) = 0;
    // Streams the file from disk. Null with *error filled when it cannot be opened or decoded.
    virtual std::unique_ptr<AudioPlayer> createFromFile(const QString &filePath, QString *error) = 0;
};
