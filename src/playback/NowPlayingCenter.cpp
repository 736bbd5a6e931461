/*
 * Holds one shared now-playing record plus the player's loaded state and volume, and reports each
 * change through a signal. Info changes and clears emit nowPlayingInfoChanged, and state changes
 * emit playerStateChanged. A seek only emits seeked and stores nothing.
 */
#include "NowPlayingCenter.h"

NowPlayingCenter &NowPlayingCenter::shared()
{
    static NowPlayingCenter center;
    return center;
}

void NowPlayingCenter::setNowPlayingInfo(const NowPlayingInfo &info)
{
    // Unlike the two state setters below, this emits even when the new info equals the stored one.
    m_info = info;
    emit nowPlayingInfoChanged();
}

void NowPlayingCenter::clearNowPlayingInfo()
{
    m_info.reset();
    emit nowPlayingInfoChanged();
}

void NowPlayingCenter::announceSeek(double position)
{
    emit seeked(position);
}

void NowPlayingCenter::setAudioLoaded(bool loaded)
{
    // An unchanged value returns early, so listeners hear only real changes.
    if (loaded == m_audioLoaded)
        return;
    m_audioLoaded = loaded;
    emit playerStateChanged();
}

void NowPlayingCenter::setVolume(double volume)
{
    if (volume == m_volume)
        return;
    m_volume = volume;
    emit playerStateChanged();
}
