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
    double playbackRate = 0.0; // 1.0 playing, 0.0 paused
    QString artworkPath;       // the cover file, once it has been read as an image; else empty

    bool isEmpty() const { return songId.isNull(); }
    friend bool operator==(const NowPlayingInfo &, const NowPlayingInfo &) = default;
};

// Holds the now-playing information the player publishes; each publication replaces it whole.
// The MPRIS service reads it from here.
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

signals:
    void nowPlayingInfoChanged();
    void seeked(double position);

private:
    std::optional<NowPlayingInfo> m_info;
};
