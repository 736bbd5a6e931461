#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

class NowPlayingCenter;
class RemoteCommandCenter;

// Serves the now-playing information and the remote commands as an MPRIS 2 media player, the
// interface that media keys, playerctl and desktop shells speak on the session bus.
class MprisService : public QObject
{
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.quavermill");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

    MprisService(NowPlayingCenter *nowPlaying, RemoteCommandCenter *commands, QObject *parent = nullptr);
    ~MprisService() override;

    // Takes the bus name and exports the player object. Without a usable bus it prints one line
    // and returns false; the app plays on without media keys.
    bool registerOn(QDBusConnection connection);
    bool registerOnSessionBus();

    // The D-Bus view of the information, as the Player interface's properties hold it.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    double volume() const;
    // Next and previous move in the queue of the current song; without one there is none.
    bool canGoNext() const;
    // Play, pause and seek act on a loaded audio player only; seeking needs a known length too.
    bool canPlay() const;
    bool canSeek() const;

    // The track id that SetPosition must name: one object path per song.
    static QString trackIdFor(const QUuid &songId);

    NowPlayingCenter *nowPlaying() const { return m_nowPlaying; }
    RemoteCommandCenter *commands() const { return m_commands; }
    QDBusConnection connection() const { return m_connection; }

signals:
    // Relayed on the bus as the Player interface's Seeked signal (microseconds).
    void seeked(qlonglong position);

private:
    void noteArtwork();
    // The properties whose changes are announced (the position is extrapolated by listeners).
    QVariantMap announcedProperties() const;
    void publishChanges();

    NowPlayingCenter *m_nowPlaying;
    RemoteCommandCenter *m_commands;
    QObject *m_busObject;
    QDBusConnection m_connection;
    bool m_registered = false;
    // Each refresh publishes the song first without its cover and again once the cover has been
    // read; the art URL is kept across that gap so desktops do not drop and reload the picture.
    QUuid m_artworkSong;
    QString m_artworkPath;
    QVariantMap m_sent;
};
