#pragma once

#include "AudioPlayer.h"
#include "PlayMode.h"
#include "PlayQueue.h"
#include "Song.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class AppSettingsManager;
class NowPlayingCenter;
class PlaybackLogger;
class PlaylistStateManager;
class RemoteCommandCenter;
class StatisticsManager;

// The one playback controller: owns the audio player of the song being played, publishes the
// playback state the views observe, moves through the play queue by play mode, writes the last
// song, position, volume and mode into the settings, drives the statistics' playing session and
// serves the now-playing display and the remote commands. Main thread only.
class MusicPlayerManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasCurrentSong READ hasCurrentSong NOTIFY currentSongChanged)
    Q_PROPERTY(Song currentSong READ currentSongOrEmpty NOTIFY currentSongChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    // The queue reaches views as a list model; its count and index are properties of that model.
    Q_PROPERTY(PlayQueue *queue READ queue CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(float volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(QString playMode READ playModeText NOTIFY playModeChanged)
    Q_PROPERTY(bool hasAudioPlayer READ hasAudioPlayer NOTIFY playerChanged)

public:
    static constexpr int progressIntervalMilliseconds = 1000;

    // Everything the controller works with, fixed at construction.
    struct Services
    {
        AudioPlayerFactory &audioPlayers;
        AppSettingsManager &settings;
        PlaylistStateManager &playlistState;
        StatisticsManager &statistics;
        PlaybackLogger &logger;
        NowPlayingCenter &nowPlaying;
        RemoteCommandCenter &remoteCommands;
    };

    explicit MusicPlayerManager(Services services, QObject *parent = nullptr);
    ~MusicPlayerManager() override;

    const std::optional<Song> &currentSong() const { return m_currentSong; }
    bool hasCurrentSong() const { return m_currentSong.has_value(); }
    Song currentSongOrEmpty() const { return m_currentSong.value_or(Song()); }
    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    const QList<Song> &currentPlaylist() const { return m_queue.songs(); }
    int currentIndex() const { return m_queue.currentIndex(); }
    PlayQueue *queue() { return &m_queue; }
    const PlayQueue &playQueue() const { return m_queue; }
    float volume() const { return m_volume; }
    PlayMode playMode() const { return m_playMode; }
    QString playModeText() const { return PlayModes::rawText(m_playMode); }
    // A song is loaded: an audio player, or the restored song, whose audio player is made when it
    // is first played.
    bool hasAudioPlayer() const { return m_player != nullptr || m_restoredSong.has_value(); }
    bool isProgressTimerActive() const { return m_progressTimer.isActive(); }

    // Written directly by the song rows (before they start a song) and by the restore.
    void setCurrentSong(const Song &song);
    void setCurrentPlaylist(const QList<Song> &songs);
    void setCurrentIndex(int index);
    // Appends the songs to the queue in order, each at most once (equal in all fields), as one
    // published change.
    void appendToPlaylist(const QList<Song> &songs);

    // Queue and play modes.
    Q_INVOKABLE void playSong(const Song &song);
    Q_INVOKABLE void playSong(const Song &song, const QList<Song> &playlist);
    Q_INVOKABLE void nextSong(bool fromAutoComplete = false);
    Q_INVOKABLE void previousSong();
    Q_INVOKABLE void togglePlayMode();
    // The end of the current file, on the main thread: completes or closes the playing session,
    // then moves on by play mode.
    void songDidFinishPlaying(bool successfully);

    // Transport.
    void loadAndPlaySong(const Song &song);
    // Puts the song paused at the position (kept inside the song); no session opens, nothing is
    // saved. The file is opened to learn whether it plays and how long it is, then let go of: the
    // song keeps no audio player until it is first played, since an output such as pulsesink
    // starts a player left waiting before its first play as late as it waited.
    Q_INVOKABLE void prepareSong(const Song &song, double position);
    Q_INVOKABLE void resume();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    // The remote Stop: the sound stops and goes back to the start of the song, which stays current
    // and loaded; its playing session closes as partial, as at a stop. Nothing happens without an
    // audio player or when already stopped. Resume then plays the song from its start in a new
    // session; a seek or a new song ends the stop.
    void stopAndRewind();
    bool isStopped() const { return m_isStopped; }
    Q_INVOKABLE void togglePlayPause();
    // Paused, the position is saved as the last one, as a pause saves it; playing, nothing is saved.
    Q_INVOKABLE void seek(double position);
    Q_INVOKABLE void setVolume(float volume);
    // The volume while a slider is being dragged: published and applied to the sound at once,
    // saved only by the setVolume that ends the gesture.
    void applyVolume(float volume);

    // Now-playing information.
    void updateNowPlayingInfo();
    // The progress timer's tick: copies the audio position while playing.
    void updateProgress();

signals:
    void currentSongChanged();
    void isPlayingChanged();
    void currentTimeChanged();
    void durationChanged();
    void currentPlaylistChanged();
    void currentIndexChanged();
    void volumeChanged();
    void playModeChanged();
    // The controller changed as a whole (a song loaded or prepared, the audio player replaced).
    void playerChanged();

private:
    void loadSettings();
    void setupRemoteCommands();
    // Tells the now-playing display whether an audio player is loaded and how loud it plays.
    void publishPlayerState();
    void savePlaylistState();
    void nextSong(bool fromAutoComplete, bool afterFailedPlayback);
    // Moves currentIndex one step (+1 next, -1 previous) by the mode's rule.
    void moveByPlayMode(PlayMode mode, int step);
    int bringIndexIntoQueue();
    void playSongAtCurrentIndex(const QString &selectedLine);

    QString resolveFilePath(const QString &filePath) const;
    void playSilentPlaceholder(double length);
    void installPlayer(std::unique_ptr<AudioPlayer> player);
    // Installs the song's opened audio player with the volume set and its length published.
    void installSongPlayer(std::unique_ptr<AudioPlayer> player, const Song &song);
    // Makes the restored song's audio player at the published position; false, with no song
    // loaded any more, when the file no longer opens.
    bool loadRestoredSong();
    void releasePlayer();
    void audioPlayerDidFinishPlaying(quint64 generation, bool successfully);
    void audioPlayerDecodeErrorDidOccur(quint64 generation, const QString &error);
    void startTimer();
    void stopTimer();
    double clampedPosition(double position) const;

    void setIsPlaying(bool playing);
    void setCurrentTime(double seconds);
    void setDuration(double seconds);
    void saveLastPlayed(const QString &filePath, double position);

    Services m_services;
    std::optional<Song> m_currentSong;
    bool m_isPlaying = false;
    bool m_isStopped = false; // by stopAndRewind, with the audio player at the start
    double m_currentTime = 0.0;
    double m_duration = 0.0;
    PlayQueue m_queue;
    float m_volume = 0.7f;
    PlayMode m_playMode = PlayMode::sequence;

    std::unique_ptr<AudioPlayer> m_player;
    // The song prepared at launch, paused at currentTime, until it is first played; never set
    // together with m_player.
    std::optional<Song> m_restoredSong;
    // Counts the audio players installed, so a callback queued by one that has since been
    // replaced is recognised and ignored.
    quint64 m_playerGeneration = 0;
    QTimer m_progressTimer;

    // Only the app's controller serves MPRIS; a controller built from Services leaves the bus alone.
};
