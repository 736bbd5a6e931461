/*
 * Follows the player's current song and keeps its decoded cover in the cover provider under one
 * key, which source exposes with the corner fraction appended. The constructor connects to
 * currentSongChanged and reads at once; each read empties the held cover first, and the callback
 * puts the cover only if the song it was read for is still current. setImage releases the previous
 * key whenever another URL, or none, takes its place, and the destructor releases the last one.
 */
#include "CurrentSongCover.h"

#include "CoverImageLoader.h"
#include "CoverImageProvider.h"
#include "MusicPlayerManager.h"

CurrentSongCover::CurrentSongCover(MusicPlayerManager *player, bool printsFailures, double cornerFraction,
                                   const QSizeF &shownSize, QObject *parent)
    : QObject(parent), m_player(player), m_printsFailures(printsFailures), m_cornerFraction(cornerFraction),
      m_shownSize(shownSize)
{
    // Without a player nothing is connected, and the reload below only clears the cover.
    if (m_player)
        connect(m_player, &MusicPlayerManager::currentSongChanged, this, &CurrentSongCover::followCurrentSong);
    reload();
}

CurrentSongCover::~CurrentSongCover() { CoverImageProvider::release(m_image); }

QUrl CurrentSongCover::source() const
{
    if (m_image.isEmpty())
        return {};
    return QUrl(m_image.toString() + QLatin1Char('/') + QString::number(m_cornerFraction));
}

void CurrentSongCover::followCurrentSong()
{
    const auto song = m_player ? m_player->currentSong() : std::nullopt;
    const QUuid id = song ? song->id() : QUuid();
    // Only a change of identity reloads; a signal that leaves the same song current keeps the
    // cover shown.
    if (id != m_songId)
        reload();
}

void CurrentSongCover::reload()
{
    // Cleared first, so the previous song's cover is gone while this read runs.
    setImage({});
    const auto song = m_player ? m_player->currentSong() : std::nullopt;
    // Recorded before the read starts, so followCurrentSong compares later signals against the
    // song being read.
    m_songId = song ? song->id() : QUuid();
    if (!song)
        return;
    const QUuid requested = song->id();
    // When read answers false, as for "default_album", the cover simply stays empty; with this
    // object as context, a callback arriving after its destruction is dropped.
    CoverImageLoader::read(song->coverImagePath(), m_shownSize, m_printsFailures, this,
                           [this, requested](const DecodedCover &cover) {
                               const auto current = m_player ? m_player->currentSong() : std::nullopt;
                               if (current && current->id() == requested)
                                   setImage(CoverImageProvider::put(cover));
                           });
}

void CurrentSongCover::setImage(const QUrl &url)
{
    // The same URL is neither released nor announced again, so a key in use is never released.
    if (url == m_image)
        return;
    // Each key put is released exactly once, here or in the destructor.
    CoverImageProvider::release(m_image);
    m_image = url;
    emit sourceChanged();
}
