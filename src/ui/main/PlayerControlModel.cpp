/*
 * Presents the player, the favourites store and the launch texts to the QML player bar as grouped
 * properties. When the QML component completes, start takes the engine's services, forwards the
 * player's change signals to the matching notifiers, builds the cover and emits every notifier
 * once. A slider drag keeps its own value and moves the player only in endSeek. Volume steps reach
 * the player at once, while a single-shot timer puts off the save until commitVolume runs.
 */
#include "PlayerControlModel.h"

#include "CurrentSongCover.h"
#include "DisplayFormat.h"
#include "FavoriteSongsManager.h"
#include "LaunchTexts.h"
#include "MusicPlayerManager.h"
#include "UiServices.h"

#include <QQmlEngine>

#include <algorithm>

PlayerControlModel::PlayerControlModel(QObject *parent) : QObject(parent)
{
    // Single-shot, and setVolume restarts it on every step, so the save happens only after 300 ms
    // with no new step.
    m_volumeSave.setSingleShot(true);
    m_volumeSave.setInterval(volumeSaveDelayMilliseconds);
    connect(&m_volumeSave, &QTimer::timeout, this, &PlayerControlModel::commitVolume);
}

PlayerControlModel::~PlayerControlModel()
{
    // A change still waiting is not lost when the bar goes away.
    commitVolume();
}

void PlayerControlModel::componentComplete()
{
    // Without services for this engine start is never called, and every getter falls back to its
    // no-player value.
    if (UiServices *services = UiServices::forEngine(qmlEngine(this)))
        start(services->player, services->favorites, services->launchTexts);
}

void PlayerControlModel::start(MusicPlayerManager *player, FavoriteSongsManager *favorites, LaunchTexts *launchTexts)
{
    m_player = player;
    m_favorites = favorites;
    m_launchTexts = launchTexts;
    if (m_player) {
        // Both the song texts and the heart depend on the current song, so this one player signal
        // feeds two notifiers.
        connect(m_player, &MusicPlayerManager::currentSongChanged, this, &PlayerControlModel::songChanged);
        connect(m_player, &MusicPlayerManager::currentSongChanged, this, &PlayerControlModel::favoriteChanged);
        connect(m_player, &MusicPlayerManager::isPlayingChanged, this, &PlayerControlModel::playStateChanged);
        connect(m_player, &MusicPlayerManager::currentTimeChanged, this, &PlayerControlModel::timeChanged);
        connect(m_player, &MusicPlayerManager::durationChanged, this, &PlayerControlModel::durationChanged);
        // The position text depends on both the list and the index, so either change re-announces
        // it.
        connect(m_player, &MusicPlayerManager::currentPlaylistChanged, this, &PlayerControlModel::queueChanged);
        connect(m_player, &MusicPlayerManager::currentIndexChanged, this, &PlayerControlModel::queueChanged);
        connect(m_player, &MusicPlayerManager::volumeChanged, this, &PlayerControlModel::volumeChanged);
        connect(m_player, &MusicPlayerManager::playModeChanged, this, &PlayerControlModel::playModeChanged);
    }
    if (m_favorites)
        connect(m_favorites, &FavoriteSongsManager::favoriteSongsChanged, this, &PlayerControlModel::favoriteChanged);
    // A second call to start replaces the earlier cover instead of keeping two.
    delete m_cover;
    m_cover = new CurrentSongCover(m_player, true, 4.0 / 50.0, QSizeF(50, 50), this);
    connect(m_cover, &CurrentSongCover::sourceChanged, this, &PlayerControlModel::coverChanged);
    // Bindings made before start read the no-player defaults, so every notifier fires once to make
    // them read the real sources.
    for (auto signal : {&PlayerControlModel::songChanged, &PlayerControlModel::favoriteChanged,
                        &PlayerControlModel::queueChanged, &PlayerControlModel::playStateChanged,
                        &PlayerControlModel::playModeChanged, &PlayerControlModel::timeChanged,
                        &PlayerControlModel::durationChanged, &PlayerControlModel::seekingChanged,
                        &PlayerControlModel::volumeChanged, &PlayerControlModel::textsChanged,
                        &PlayerControlModel::coverChanged})
        emit (this->*signal)();
}

bool PlayerControlModel::hasSong() const { return m_player && m_player->currentSong().has_value(); }

QString PlayerControlModel::noSongText() const
{
    // The literal is both the key looked up in the launch texts and the text shown when none are
    // set.
    const QString literal = QStringLiteral("未选择音乐");
    return m_launchTexts ? m_launchTexts->text(literal) : literal;
}

QString PlayerControlModel::title() const { return hasSong() ? m_player->currentSong()->title() : QString(); }

QString PlayerControlModel::artist() const { return hasSong() ? m_player->currentSong()->artist() : QString(); }

bool PlayerControlModel::showsQueuePosition() const { return m_player && !m_player->currentPlaylist().isEmpty(); }

QString PlayerControlModel::queuePositionText() const
{
    if (!showsQueuePosition())
        return {};
    // currentIndex counts from 0 and the text counts from 1: index 2 in a queue of 5 reads "3/5".
    return QStringLiteral("%1/%2").arg(m_player->currentIndex() + 1).arg(m_player->currentPlaylist().size());
}

QUrl PlayerControlModel::coverSource() const { return m_cover ? m_cover->source() : QUrl(); }

bool PlayerControlModel::isFavorite() const
{
    return hasSong() && m_favorites && m_favorites->isFavorite(m_player->currentSong()->filePath());
}

QString PlayerControlModel::heartIcon() const
{
    return isFavorite() ? QStringLiteral("heart.fill") : QStringLiteral("heart");
}

QString PlayerControlModel::favoriteKey() const
{
    // Without a song the key is a fixed value, so it stays the same across every no-song state and
    // changes only when a song's path appears.
    return hasSong() ? m_player->currentSong()->filePath() : QStringLiteral("\x01none");
}

bool PlayerControlModel::queueEnabled() const { return m_player && !m_player->currentPlaylist().isEmpty(); }

QString PlayerControlModel::playPauseIcon() const
{
    return m_player && m_player->isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString PlayerControlModel::playModeIcon() const
{
    // Without a player the icon and the tooltip show sequence mode.
    switch (m_player ? m_player->playMode() : PlayMode::sequence) {
    case PlayMode::sequence: return QStringLiteral("repeat");
    case PlayMode::singleLoop: return QStringLiteral("repeat.1");
    case PlayMode::shuffle: return QStringLiteral("shuffle");
    }
    // Reached only for a value outside the three listed modes.
    return QStringLiteral("repeat");
}

QString PlayerControlModel::playModeTooltip() const
{
    switch (m_player ? m_player->playMode() : PlayMode::sequence) {
    case PlayMode::sequence: return QStringLiteral("列表循环");
    case PlayMode::singleLoop: return QStringLiteral("单曲循环");
    case PlayMode::shuffle: return QStringLiteral("随机播放");
    }
    return {};
}

QString PlayerControlModel::elapsedText() const
{
    // While a drag is running the elapsed text follows the knob and not the player.
    return DisplayFormat::duration(m_seeking ? m_seekingValue : (m_player ? m_player->currentTime() : 0.0));
}

QString PlayerControlModel::totalText() const { return DisplayFormat::duration(m_player ? m_player->duration() : 0.0); }

// Never below 1, so a duration of 0 still gives the slider a range of 0 to 1.
double PlayerControlModel::sliderMaximum() const { return std::max(m_player ? m_player->duration() : 0.0, 1.0); }

double PlayerControlModel::sliderValue() const
{
    return m_seeking ? m_seekingValue : (m_player ? m_player->currentTime() : 0.0);
}

QString PlayerControlModel::volumeIcon() const
{
    return m_player && m_player->volume() > 0 ? QStringLiteral("speaker.wave.2.fill")
                                              : QStringLiteral("speaker.slash.fill");
}

double PlayerControlModel::volumeValue() const { return m_player ? static_cast<double>(m_player->volume()) : 0.0; }

QString PlayerControlModel::volumePercentText() const
{
    return DisplayFormat::volumePercent(m_player ? m_player->volume() : 0.0f);
}

QString PlayerControlModel::volumeTitle() const
{
    const QString literal = QStringLiteral("音量");
    return m_launchTexts ? m_launchTexts->text(literal) : literal;
}

void PlayerControlModel::previous()
{
    // Previous and next need a non-empty queue; play and pause need a current song.
    if (queueEnabled())
        m_player->previousSong();
}

void PlayerControlModel::togglePlayPause()
{
    if (hasSong())
        m_player->togglePlayPause();
}

void PlayerControlModel::next()
{
    if (queueEnabled())
        m_player->nextSong(false);
}

void PlayerControlModel::togglePlayMode()
{
    if (m_player)
        m_player->togglePlayMode();
}

void PlayerControlModel::toggleFavorite()
{
    if (!hasSong() || !m_favorites)
        return;
    // The current song is copied once, and its path and title are then read from that copy.
    const Song song = *m_player->currentSong();
    if (m_favorites->isFavorite(song.filePath()))
        m_favorites->removeFromFavorites(song.filePath(), song.title());
    else
        m_favorites->addToFavorites(song.filePath(), song.title());
}

void PlayerControlModel::beginSeek()
{
    // Without a song m_seeking stays false, so the updateSeek and endSeek calls of that drag
    // return at once.
    if (!hasSong())
        return;
    m_seeking = true;
    // The drag starts from the playing position, so the knob does not jump when it is grabbed.
    m_seekingValue = m_player->currentTime();
    emit seekingChanged();
    emit timeChanged();
}

void PlayerControlModel::updateSeek(double seconds)
{
    if (!m_seeking)
        return;
    m_seekingValue = seconds;
    emit timeChanged();
}

void PlayerControlModel::endSeek()
{
    if (!m_seeking)
        return;
    m_seeking = false;
    // The player is moved only here, once per drag, to the last value updateSeek reported.
    m_player->seek(m_seekingValue);
    emit seekingChanged();
    emit timeChanged();
}

void PlayerControlModel::setVolume(double volume)
{
    if (!m_player)
        return;
    // applyVolume changes the sound at once; the flag and the restarted timer put off the save.
    m_player->applyVolume(static_cast<float>(volume));
    m_volumeToSave = true;
    m_volumeSave.start();
}

void PlayerControlModel::commitVolume()
{
    // With nothing pending this returns at once, so the destructor and a release after a save has
    // already happened do nothing.
    if (!m_volumeToSave)
        return;
    m_volumeToSave = false;
    // Stops a timer that is still running, so a save made here on release is not made a second
    // time by the timeout.
    m_volumeSave.stop();
    if (m_player)
        m_player->setVolume(m_player->volume());
}
