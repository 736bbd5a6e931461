#include "MusicPlayerManager.h"

#include "AppSettingsManager.h"
#include "AudioFileOpener.h"
#include "Console.h"
#include "CoverArtLoader.h"
#include "NowPlayingCenter.h"
#include "Paths.h"
#include "PlaybackLogger.h"
#include "PlaylistStateManager.h"
#include "RemoteCommandCenter.h"
#include "SilentClip.h"
#include "StatisticsManager.h"

#include <algorithm>
#include <cmath>

namespace {

QString text(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

MusicPlayerManager::MusicPlayerManager(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_queue(this)
{
    m_progressTimer.setInterval(progressIntervalMilliseconds);
    connect(&m_progressTimer, &QTimer::timeout, this, &MusicPlayerManager::updateProgress);
    connect(&m_queue, &PlayQueue::songsChanged, this, &MusicPlayerManager::currentPlaylistChanged);
    connect(&m_queue, &PlayQueue::currentIndexChanged, this, &MusicPlayerManager::currentIndexChanged);
    loadSettings();
    setupRemoteCommands();
    publishPlayerState();
    connect(this, &MusicPlayerManager::playerChanged, this, &MusicPlayerManager::publishPlayerState);
    connect(this, &MusicPlayerManager::volumeChanged, this, &MusicPlayerManager::publishPlayerState);
}

MusicPlayerManager::~MusicPlayerManager()
{
    // Only the sound stops here. The statistics fold the running session on quit by themselves,
    // and nothing else is recorded or saved at exit. The command connections end with this object.
    m_progressTimer.stop();
    m_player.reset();
}

// ---- State written from outside --------------------------------------------------------------

void MusicPlayerManager::setCurrentSong(const Song &song)
{
    m_currentSong = song;
    emit currentSongChanged();
}

void MusicPlayerManager::setCurrentPlaylist(const QList<Song> &songs)
{
    m_queue.setSongs(songs);
}

void MusicPlayerManager::setCurrentIndex(int index)
{
    m_queue.setCurrentIndex(index);
}

void MusicPlayerManager::appendToPlaylist(const QList<Song> &songs)
{
    m_queue.appendUnique(songs);
}

// ---- Construction --------------------------------------------------------------------------

void MusicPlayerManager::loadSettings()
{
    const AppSettings &settings = m_services.settings.settings();
    m_playMode = PlayModes::fromRawText(settings.playMode).value_or(PlayMode::sequence);
    m_volume = settings.volume; // as stored, unclamped
}

void MusicPlayerManager::setupRemoteCommands()
{
    RemoteCommandCenter *commands = &m_services.remoteCommands;
    connect(commands, &RemoteCommandCenter::playCommand, this, &MusicPlayerManager::resume);
    connect(commands, &RemoteCommandCenter::pauseCommand, this, &MusicPlayerManager::pause);
    connect(commands, &RemoteCommandCenter::togglePlayPauseCommand, this, &MusicPlayerManager::togglePlayPause);
    connect(commands, &RemoteCommandCenter::nextTrackCommand, this, [this] { nextSong(false); });
    connect(commands, &RemoteCommandCenter::previousTrackCommand, this, &MusicPlayerManager::previousSong);
    connect(commands, &RemoteCommandCenter::changePlaybackPositionCommand, this, &MusicPlayerManager::seek);
    // A stop from outside keeps the song loaded at its start, so that play starts it over.
    connect(commands, &RemoteCommandCenter::stopCommand, this, &MusicPlayerManager::stopAndRewind);
    connect(commands, &RemoteCommandCenter::changeVolumeCommand, this,
            [this](double volume) { setVolume(float(volume)); });
}

void MusicPlayerManager::publishPlayerState()
{
    m_services.nowPlaying.setAudioLoaded(hasAudioPlayer());
    // What is heard: the audio player keeps any volume within 0 to 1.
    m_services.nowPlaying.setVolume(AudioPlayer::usableVolume(m_volume, 1.0f));
}

// ---- Queue and play modes ------------------------------------------------------------------

void MusicPlayerManager::playSong(const Song &song)
{
    if (m_currentSong && m_currentSong->id() != song.id())
        m_services.statistics.savePartialSession();
    const int position = m_queue.indexOf(song);
    if (position >= 0) {
        setCurrentIndex(position);
    } else {
        m_queue.append(song);
        setCurrentIndex(m_queue.count() - 1);
    }
    setCurrentSong(song);
    loadAndPlaySong(song);
    savePlaylistState();
}

void MusicPlayerManager::playSong(const Song &song, const QList<Song> &playlist)
{
    if (m_currentSong && m_currentSong->id() != song.id())
        m_services.statistics.savePartialSession();
    setCurrentPlaylist(playlist);
    setCurrentIndex(std::max(m_queue.indexOf(song), 0));
    setCurrentSong(song);
    loadAndPlaySong(song);
    savePlaylistState();
}

void MusicPlayerManager::savePlaylistState()
{
    QStringList paths;
    paths.reserve(m_queue.count());
    for (const Song &song : m_queue.songs())
        paths.append(song.filePath());
    m_services.playlistState.setSongPaths(paths);
    m_services.playlistState.setCurrentIndex(m_queue.currentIndex());
    m_services.playlistState.savePlaylistState();
}

void MusicPlayerManager::nextSong(bool fromAutoComplete)
{
    nextSong(fromAutoComplete, false);
}

void MusicPlayerManager::nextSong(bool fromAutoComplete, bool afterFailedPlayback)
{
    Console::printLine(QStringLiteral("[Player] nextSong called, fromAutoComplete: ") + text(fromAutoComplete) +
                       QStringLiteral(", currentMode: ") + playModeText());
    if (m_queue.isEmpty()) {
        Console::printLine(QStringLiteral("[Player] nextSong: playlist is empty, cannot proceed"));
        return;
    }
    // An automatic move comes after the end of the file has completed or closed the session.
    if (!fromAutoComplete)
        m_services.statistics.savePartialSession();
    // A failed playback must not be looped forever: that one move goes on as in sequence.
    moveByPlayMode(afterFailedPlayback && m_playMode == PlayMode::singleLoop ? PlayMode::sequence : m_playMode, +1);
    playSongAtCurrentIndex(QStringLiteral("[Player] Next song selected: "));
}

void MusicPlayerManager::previousSong()
{
    Console::printLine(QStringLiteral("[Player] previousSong called, currentMode: ") + playModeText());
    if (m_queue.isEmpty()) {
        Console::printLine(QStringLiteral("[Player] previousSong: playlist is empty, cannot proceed"));
        return;
    }
    m_services.statistics.savePartialSession();
    moveByPlayMode(m_playMode, -1);
    playSongAtCurrentIndex(QStringLiteral("[Player] Previous song selected: "));
}

void MusicPlayerManager::moveByPlayMode(PlayMode mode, int step)
{
    const int old = bringIndexIntoQueue();
    const int count = m_queue.count();
    switch (mode) {
    case PlayMode::sequence: // wraps from the last song to the first and back
        setCurrentIndex((old + step + count) % count);
        Console::printLine(QStringLiteral("[Player] Sequence mode: index %1 -> %2").arg(old).arg(currentIndex()));
        break;
    case PlayMode::singleLoop:
        Console::printLine(QStringLiteral("[Player] Single loop mode: keeping index %1").arg(old));
        break;
    case PlayMode::shuffle:
        if (count >= 2) {
            setCurrentIndex(m_queue.drawShuffleIndex(old));
            Console::printLine(QStringLiteral("[Player] Shuffle mode: index %1 -> %2").arg(old).arg(currentIndex()));
        }
        break;
    }
}

int MusicPlayerManager::bringIndexIntoQueue()
{
    const int inside = std::clamp(currentIndex(), 0, m_queue.count() - 1);
    if (inside != currentIndex())
        setCurrentIndex(inside);
    return inside;
}

void MusicPlayerManager::playSongAtCurrentIndex(const QString &selectedLine)
{
    const Song song = m_queue.at(currentIndex());
    Console::printLine(selectedLine + song.title());
    setCurrentSong(song);
    loadAndPlaySong(song);
}

void MusicPlayerManager::togglePlayMode()
{
    m_playMode = PlayModes::next(m_playMode);
    emit playModeChanged();
    m_services.settings.setPlayMode(playModeText());
    m_services.settings.saveSettings();
}

void MusicPlayerManager::audioPlayerDidFinishPlaying(quint64 generation, bool successfully)
{
    Console::printLine(QStringLiteral("[Player] audioPlayerDidFinishPlaying delegate called. Flag: ") + text(successfully));
    // Handled from the event loop, never inside the player's own callback: moving on replaces it.
    QMetaObject::invokeMethod(
        this,
        [this, generation, successfully] {
            // An end that was on its way when the song was stopped at its start is no end.
            if (m_player && generation == m_playerGeneration && !m_isStopped)
                songDidFinishPlaying(successfully);
        },
        Qt::QueuedConnection);
}

void MusicPlayerManager::songDidFinishPlaying(bool successfully)
{
    Console::printLine(QStringLiteral("[Player] songDidFinishPlaying called. Successfully: ") + text(successfully) +
                       QStringLiteral(", currentMode: ") + playModeText());
    if (successfully) {
        Console::printLine(QStringLiteral("[Player] Song completed successfully, marking as completed"));
        m_services.statistics.markSongAsCompleted();
    } else {
        Console::printLine(QStringLiteral("[Player] Song finished unsuccessfully. Saving partial session only."));
        m_services.statistics.savePartialSession();
    }
    Console::printLine(QStringLiteral("[Player] Determining next action based on play mode: ") + playModeText());
    switch (m_playMode) {
    case PlayMode::sequence:
        Console::printLine(QStringLiteral("[Player] Sequence mode: advancing to next song"));
        nextSong(true);
        break;
    case PlayMode::shuffle:
        Console::printLine(QStringLiteral("[Player] Shuffle mode: playing random song"));
        nextSong(true);
        break;
    case PlayMode::singleLoop:
        if (!successfully) {
            Console::printLine(QStringLiteral(
                "[Player] Single loop mode but playback failed. Advancing to next song instead of looping."));
            nextSong(true, true);
        } else if (!m_currentSong) {
            Console::printLine(QStringLiteral("[Player] Single loop mode: ERROR - no current song to replay!"));
        } else {
            Console::printLine(QStringLiteral("[Player] Single loop mode: replaying current song ") +
                               m_currentSong->title());
            loadAndPlaySong(*m_currentSong);
        }
        break;
    }
}

// ---- Loading -------------------------------------------------------------------------------

QString MusicPlayerManager::resolveFilePath(const QString &filePath) const
{
    return Paths::resolveSongPath(filePath);
}

void MusicPlayerManager::loadAndPlaySong(const Song &song)
{
    Console::printLine(QStringLiteral("[Player] loadAndPlaySong called for: ") + song.title());
    // The display runs a song's position on by itself; when the song it shows starts over (single
    // loop, a one-song queue), only a seek tells it that the position went back to the start.
    const std::optional<NowPlayingInfo> shown = m_services.nowPlaying.nowPlayingInfo();
    const bool startsOver = shown && !shown->isEmpty() && shown->songId == song.id();
    stopTimer();
    AudioFileOpener::Result opened = AudioFileOpener::open(m_services.audioPlayers, resolveFilePath(song.filePath()),
                                                           AudioFileOpener::Purpose::play);
    if (!opened.player) {
        Console::printLine(QStringLiteral("[Player] ERROR loading audio file: ") + opened.error);
        playSilentPlaceholder(song.duration());
        if (startsOver && m_player)
            m_services.nowPlaying.announceSeek(0.0);
        return;
    }
    installSongPlayer(std::move(opened.player), song);
    setCurrentTime(0.0);
    m_player->play();
    setIsPlaying(true);
    startTimer();
    Console::printLine(QStringLiteral("[Player] Song loaded and playing: ") + song.title() +
                       QStringLiteral(", duration: ") + Console::formatDouble(m_duration) + QStringLiteral("s"));
    updateNowPlayingInfo();
    if (startsOver)
        m_services.nowPlaying.announceSeek(0.0);
    saveLastPlayed(song.filePath(), 0.0);
    m_services.statistics.startPlayingSession(song);
    emit playerChanged();
}

void MusicPlayerManager::playSilentPlaceholder(double length)
{
    QString error;
    std::unique_ptr<AudioPlayer> silent =
        m_services.audioPlayers.createFromData(SilentClip::wave(), AudioTypeHint::wave, &error);
    if (!silent) {
        Console::printLine(QStringLiteral("Error creating silent player: ") + error);
        // Nothing can play: the previous song must not go on sounding under the new title.
        releasePlayer();
        setIsPlaying(false);
        updateNowPlayingInfo();
        return;
    }
    installPlayer(std::move(silent));
    m_player->setNumberOfLoops(SilentClip::loopsForLength(length));
    setDuration(length);
    setCurrentTime(0.0);
    m_player->play();
    setIsPlaying(true);
    startTimer();
    updateNowPlayingInfo();
}

void MusicPlayerManager::prepareSong(const Song &song, double position)
{
    stopTimer();
    AudioFileOpener::Result opened = AudioFileOpener::open(m_services.audioPlayers, resolveFilePath(song.filePath()),
                                                           AudioFileOpener::Purpose::prepare);
    if (!opened.player) {
        Console::printLine(QStringLiteral("[Player] Error preparing audio file: ") + opened.error);
        // An earlier song must not stay loaded (or sounding) under the song now shown as current.
        releasePlayer();
        setIsPlaying(false);
        return;
    }
    // The opening told that the file plays and how long it is; its audio player goes before it
    // waits, and the song is kept as it is shown until it is first played.
    const double length = opened.player->duration();
    opened.player.reset();
    ++m_playerGeneration; // callbacks still on their way from an earlier player are ignored
    m_player.reset();
    m_restoredSong = song;
    m_isStopped = false;
    setDuration(length > 0 ? length : song.duration());
    double start = std::isnan(position) ? 0.0 : std::max(position, 0.0);
    if (m_duration < start)
        start = m_duration;
    setCurrentTime(start);
    setIsPlaying(false);
    updateNowPlayingInfo();
    emit playerChanged();
    Console::printLine(QStringLiteral("[Player] Prepared song for playback: ") + song.title() +
                       QStringLiteral(" at position ") + Console::formatDouble(start));
}

bool MusicPlayerManager::loadRestoredSong()
{
    const Song song = *m_restoredSong;
    AudioFileOpener::Result opened = AudioFileOpener::open(m_services.audioPlayers, resolveFilePath(song.filePath()),
                                                           AudioFileOpener::Purpose::play);
    if (!opened.player) {
        // Gone or broken since the launch: as a restore that failed then, nothing is loaded.
        Console::printLine(QStringLiteral("[Player] ERROR loading audio file: ") + opened.error);
        releasePlayer();
        return false;
    }
    installSongPlayer(std::move(opened.player), song);
    if (m_currentTime > m_duration)
        setCurrentTime(m_duration);
    m_player->setCurrentTime(m_currentTime);
    Console::printLine(QStringLiteral("[Player] Restored song loaded: ") + song.title() +
                       QStringLiteral(" at position ") + Console::formatDouble(m_currentTime));
    return true;
}

void MusicPlayerManager::installSongPlayer(std::unique_ptr<AudioPlayer> player, const Song &song)
{
    installPlayer(std::move(player));
    m_player->prepareToPlay();
    m_player->setVolume(m_volume);
    // A stream that tells no length (raw ADTS) shows the length the tags gave.
    setDuration(m_player->duration() > 0 ? m_player->duration() : song.duration());
}

void MusicPlayerManager::installPlayer(std::unique_ptr<AudioPlayer> player)
{
    const quint64 generation = ++m_playerGeneration;
    connect(player.get(), &AudioPlayer::finishedPlaying, this,
            [this, generation](bool successfully) { audioPlayerDidFinishPlaying(generation, successfully); });
    connect(player.get(), &AudioPlayer::decodeErrorOccurred, this,
            [this, generation](const QString &error) { audioPlayerDecodeErrorDidOccur(generation, error); });
    // The previous player is let go of here; it falls silent and sends nothing more.
    m_player = std::move(player);
    m_restoredSong.reset();
    m_isStopped = false;
    emit playerChanged();
}

void MusicPlayerManager::releasePlayer()
{
    if (!hasAudioPlayer())
        return;
    // Let go of, it falls silent; a stop first would only rewind what goes away.
    m_player.reset();
    m_restoredSong.reset();
    m_isStopped = false;
    emit playerChanged();
}

// ---- Transport -----------------------------------------------------------------------------

void MusicPlayerManager::resume()
{
    // Already playing: nothing to do, and the running session keeps its clock.
    if (!hasAudioPlayer() || m_isPlaying)
        return;
    if (!m_player && !loadRestoredSong())
        return;
    m_isStopped = false;
    m_player->play();
    setIsPlaying(true);
    startTimer();
    updateNowPlayingInfo();
    if (m_currentSong)
        m_services.statistics.resumeOrStartSession(*m_currentSong);
}

void MusicPlayerManager::pause()
{
    // Stopped, there is nothing to pause.
    if (!hasAudioPlayer() || m_isStopped)
        return;
    if (m_player)
        m_player->pause();
    setIsPlaying(false);
    stopTimer();
    updateNowPlayingInfo();
    // The position saved is the one last published, as the progress timer or a seek set it.
    if (m_currentSong)
        saveLastPlayed(m_currentSong->filePath(), m_currentTime);
    m_services.statistics.pausePlayingSession();
}

void MusicPlayerManager::togglePlayPause()
{
    if (!hasAudioPlayer())
        return;
    if (m_isPlaying)
        pause();
    else
        resume();
}

void MusicPlayerManager::stop()
{
    releasePlayer();
    setIsPlaying(false);
    setCurrentTime(0.0);
    stopTimer();
    m_services.statistics.savePartialSession();
    m_services.nowPlaying.clearNowPlayingInfo();
}

void MusicPlayerManager::stopAndRewind()
{
    if (!hasAudioPlayer() || m_isStopped)
        return;
    if (m_player)
        m_player->stop();
    m_isStopped = true;
    setIsPlaying(false);
    setCurrentTime(0.0);
    stopTimer();
    updateNowPlayingInfo();
    m_services.nowPlaying.announceSeek(0.0);
    // Restored at the next start, the song starts where play would start it now.
    if (m_currentSong)
        saveLastPlayed(m_currentSong->filePath(), 0.0);
    m_services.statistics.savePartialSession();
}

void MusicPlayerManager::seek(double position)
{
    m_isStopped = false;
    const double target = clampedPosition(position);
    setCurrentTime(target);
    if (m_player)
        m_player->setCurrentTime(target);
    updateNowPlayingInfo();
    m_services.nowPlaying.announceSeek(target);
    // Paused, the song has been left at the new position; playing, the next pause saves where it is.
    if (hasAudioPlayer() && !m_isPlaying && m_currentSong)
        saveLastPlayed(m_currentSong->filePath(), target);
}

double MusicPlayerManager::clampedPosition(double position) const
{
    if (std::isnan(position))
        return 0.0;
    if (position > m_duration)
        position = m_duration;
    return position < 0.0 ? 0.0 : position;
}

void MusicPlayerManager::setVolume(float volume)
{
    applyVolume(volume);
    m_services.settings.setVolume(m_volume);
    m_services.settings.saveSettings();
}

void MusicPlayerManager::applyVolume(float volume)
{
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    emit volumeChanged();
    if (m_player)
        m_player->setVolume(m_volume);
}

void MusicPlayerManager::audioPlayerDecodeErrorDidOccur(quint64 generation, const QString &error)
{
    Console::printLine(QStringLiteral("Audio player decode error: ") +
                       (error.isEmpty() ? QStringLiteral("Unknown error") : error));
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (!m_player || generation != m_playerGeneration)
                return;
            const bool wasPlaying = m_isPlaying;
            setIsPlaying(false);
            stopTimer();
            updateNowPlayingInfo();
            // Nothing sounds any more, so no listening time may accrue.
            if (wasPlaying)
                m_services.statistics.pausePlayingSession();
        },
        Qt::QueuedConnection);
}

// ---- Progress and now-playing --------------------------------------------------------------

void MusicPlayerManager::startTimer()
{
    m_progressTimer.start();
}

void MusicPlayerManager::stopTimer()
{
    m_progressTimer.stop();
}

void MusicPlayerManager::updateProgress()
{
    if (!m_player || !m_isPlaying)
        return;
    setCurrentTime(m_player->currentTime());
    updateNowPlayingInfo();
}

void MusicPlayerManager::updateNowPlayingInfo()
{
    NowPlayingInfo info;
    if (m_currentSong) {
        const Song song = *m_currentSong;
        info.songId = song.id();
        info.title = song.title();
        info.artist = song.artist();
        info.album = song.album();
        info.duration = m_duration;
        info.elapsedTime = m_currentTime;
        info.playbackRate = m_isPlaying ? 1.0 : 0.0;
        info.stopped = m_isStopped;
        CoverArtLoader::load(song, this, [this, song, info](std::optional<QString> coverFile) {
            // A cover read for an earlier song is dropped.
            if (!m_currentSong || m_currentSong->id() != song.id())
                return;
            NowPlayingInfo withArtwork = info;
            withArtwork.artworkPath = coverFile.value_or(QString());
            m_services.nowPlaying.setNowPlayingInfo(withArtwork);
        });
    }
    m_services.nowPlaying.setNowPlayingInfo(info);
}

// ---- Published state -----------------------------------------------------------------------

void MusicPlayerManager::setIsPlaying(bool playing)
{
    m_isPlaying = playing;
    emit isPlayingChanged();
}

void MusicPlayerManager::setCurrentTime(double seconds)
{
    m_currentTime = seconds;
    emit currentTimeChanged();
}

void MusicPlayerManager::setDuration(double seconds)
{
    m_duration = seconds;
    emit durationChanged();
}

void MusicPlayerManager::saveLastPlayed(const QString &filePath, double position)
{
    m_services.settings.setLastPlayedSongPath(filePath);
    m_services.settings.setLastPlayedPosition(position);
    m_services.settings.saveSettings();
}
