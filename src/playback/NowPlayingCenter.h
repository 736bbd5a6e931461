#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// What the system's now-playing display shows about the current song. An info with a null
// songId is the empty information (no current song).
struct NowPlayingInfo
{
    QUuid songId;
    QString title;
    QString artist;
    QString album;
    double duration = 0.0;     // seconds
    double elapsedTime = 0.0;  // seconds
    double playbackRate = 0.0; // 1.0 playing, 0.0 paused or stopped
    bool stopped = false;      // at rest at the start of the song: play starts it over
    QString artworkPath;       // the cover file, once it has been read as an image; else empty

    bool isEmpty() const { return songId.isNull(); }
    friend bool operator==(const NowPlayingInfo &, const NowPlayingInfo &) = default;
};

// The desktop's "now playing" record, which MPRIS shows to media widgets and playerctl.
// Holds the now-playing information the player publishes; each publication replaces it whole.
// The MPRIS service reads it from here, together with what the player can do and its volume.
class NowPlayingCenter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The app's display.
    static NowPlayingCenter &shared();

    // The information, or none at all (as after the player stopped).
    std::optional<NowPlayingInfo> nowPlayingInfo() const { return m_info; }

    void setNowPlayingInfo(const NowPlayingInfo &info);
    void clearNowPlayingInfo();
    // Tells the display that the position jumped, so it need not extrapolate from the old one.
    void announceSeek(double position);

    // Whether an audio player is loaded, so that play, pause and seek can act on something.
    bool isAudioLoaded() const { return m_audioLoaded; }
    void setAudioLoaded(bool loaded);
    // The output volume, 0 to 1.
    double volume() const { return m_volume; }
    void setVolume(double volume);

signals:
    void nowPlayingInfoChanged();
    void seeked(double position);
    void playerStateChanged();

private:
    std::optional<NowPlayingInfo> m_info;
    bool m_audioLoaded = false;
    double m_volume = 1.0;
};
