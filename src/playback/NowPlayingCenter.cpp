#include "NowPlayingCenter.h"

NowPlayingCenter &NowPlayingCenter::shared()
{
    static NowPlayingCenter center;
    return center;
}

void NowPlayingCenter::setNowPlayingInfo(const NowPlayingInfo &info)
{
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
