#pragma once

#include "AudioPlayer.h"

#include <QMutex>

#include <atomic>
#include <memory>
#include <optional>

class QIODevice;
typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

// An audio player on GStreamer's playbin. Creation prerolls the pipeline to PAUSED and waits a
// bounded time for it, which tells at once whether the file decodes and how long it is. On
// pulsesink, a pipeline left waiting in PAUSED before its first play starts as late as it waited,
// so it is to be played soon after creation; one whose sound has got going resumes at once after
// any pause. In-memory files are fed through appsrc in random-access mode, so demuxers can seek in
// them. The pipeline reports end of stream and errors from its streaming threads; they are handed
// to the main thread. An error in the stream's own data after opening ends the sound unsuccessfully
// (and for good: a later play() reports it again); any other error (the output device, reading the
// file) is a decoding error that leaves the position to resume at.
class GStreamerAudioPlayer final : public AudioPlayer
{
    Q_OBJECT
public:
    // The sink is a gst-launch description chosen by the caller: "autoaudiosink" in the app,
    // "fakesink sync=true" where no sound device exists.
    static std::unique_ptr<GStreamerAudioPlayer> openData(const QByteArray &data, const QString &sinkDescription,
                                                          QString *error);
    static std::unique_ptr<GStreamerAudioPlayer> openFile(const QString &filePath, const QString &sinkDescription,
                                                          QString *error);
    // The longest text, in characters, that the file's tags hand to the output (which names its
    // stream and media after them); longer ones are cut.
    static constexpr int maxOutputTextLength = 256;
    ~GStreamerAudioPlayer() override;

    void prepareToPlay() override {}
    void play() override;
    void pause() override;
    void stop() override;
    double duration() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    float volume() const override { return m_volume; }
    void setVolume(float volume) override;
    int numberOfLoops() const override { return m_numberOfLoops; }
    void setNumberOfLoops(int loops) override;

    // For an MP3: GStreamer estimates the length of one with no Xing, Info or VBRI frame from its
    // first frames' rate, and takes the frame count of one that has it even where it no longer
    // describes the file (songs joined, a download cut short). Where that rate varies, or the header
    // frame is stale, the length counted from the frame headers of the bytes in memory is the
    // duration instead. Seeking needs no help: past a stale header frame's end, GStreamer's
    // accurate seek parses on from there and lands by the frames' own times. A file streamed from disk, which can be as large as
    // it likes, is not read whole on the way to playing it: its duration is left unknown (0), and
    // the caller takes the song's, which the library counted.
    void replaceEstimatedLength(QIODevice &bytes, bool inMemory);

private:
    struct MemorySource;

    explicit GStreamerAudioPlayer(std::shared_ptr<MemorySource> memory);
    bool open(const QString &uri, const QString &sinkDescription, QString *error);
    bool waitForPreroll(QString *error);
    // From here on, errors are playback errors; false when one came in while opening.
    bool markPrerolled(QString *error);
    void seekTo(double seconds);
    void handleEndOfStream();
    void handleError(const QString &message, bool brokenStream);

    // Runs on GStreamer's threads: hands what matters to the main thread.
    void onBusMessage(GstMessage *message);

    GstElement *m_pipeline = nullptr;
    GstElement *m_volumeElement = nullptr; // in front of the output
    std::shared_ptr<MemorySource> m_memory;
    std::atomic<int> m_errorsPosted{0}; // errors the pipeline posted so far
    mutable QMutex m_errorMutex; // guards m_prerolled and m_firstError
    bool m_prerolled = false;
    QString m_firstError;
    double m_knownDuration = 0.0;
    std::optional<double> m_countedDuration; // in place of GStreamer's estimate; 0: unknown
    float m_volume = 1.0f;
    int m_numberOfLoops = 0;
    int m_loopsLeft = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    double m_positionAtFailure = 0.0;
    QString m_brokenStreamError; // set once broken data has ended the sound
};

// Makes GStreamer players with one sink description for all of them.
class GStreamerAudioPlayerFactory final : public AudioPlayerFactory
{
public:
    static inline const QString systemOutput = QStringLiteral("autoaudiosink");
    static inline const QString silentOutput = QStringLiteral("fakesink sync=true");

    explicit GStreamerAudioPlayerFactory(QString sinkDescription = systemOutput);

    std::unique_ptr<AudioPlayer> createFromData(const QByteArray &data, const QString &typeHint,
                                                QString *error) override;
    std::unique_ptr<AudioPlayer> createFromFile(const QString &filePath, QString *error) override;

    // Initialises GStreamer once per process; fills *error when it cannot.
    static bool initialize(QString *error);

private:
    // Songs whose type hint (their extension) names MPEG audio.
    static bool isMpegAudio(const QString &typeHint);

    QString m_sinkDescription;
};
