/*
 * Keeps the album detail overlay's album and cover in step. Setting the album or the handed-over
 * cover restarts the cover, but only once componentComplete has run. Whenever the library model
 * changes, followLibrary finds the album again by the grouping key of its title and artist, and
 * emits albumGone when no album has that key. Each restart bumps a generation so that a cover read
 * for an earlier album is dropped, and every provider key taken by copy or put is released when it
 * is replaced or when the object is destroyed.
 */
#include "AlbumDetailState.h"

#include "AlbumGrouping.h"
#include "AlbumGridState.h"
#include "CoverImageLoader.h"
#include "CoverImageProvider.h"
#include "IntegerFormat.h"
#include "LanguageFollower.h"

AlbumDetailState::AlbumDetailState(QObject *parent) : QObject(parent) {}

AlbumDetailState::~AlbumDetailState() { CoverImageProvider::release(m_cover); }

void AlbumDetailState::setAlbum(const Album &album)
{
    // An equal album emits nothing and does not restart, so assigning the same album again from
    // QML does not read the cover again.
    if (album == m_album)
        return;
    m_album = album;
    emit albumChanged();
    emit songCountTextChanged();
    restart();
}

void AlbumDetailState::setPreloadedCover(const QUrl &cover)
{
    if (cover == m_preloadedCover)
        return;
    m_preloadedCover = cover;
    emit preloadedCoverChanged();
    restart();
}

void AlbumDetailState::setLocalization(LocalizationManager *localization)
{
    if (!followLanguage(m_localization, localization, this, &AlbumDetailState::songCountTextChanged))
        return;
    emit localizationChanged();
    emit songCountTextChanged();
}

void AlbumDetailState::setAlbums(AlbumListModel *albums)
{
    if (albums == m_albums)
        return;
    // Every connection from the old model to this object is dropped first, so a replaced model's
    // signals no longer reach followLibrary.
    if (m_albums)
        disconnect(m_albums, nullptr, this, nullptr);
    m_albums = albums;
    if (albums) {
        // The library replaces its albums whole after every load and scan.
        connect(albums, &QAbstractItemModel::modelReset, this, &AlbumDetailState::followLibrary);
        connect(albums, &QAbstractItemModel::rowsInserted, this, &AlbumDetailState::followLibrary);
        connect(albums, &QAbstractItemModel::rowsRemoved, this, &AlbumDetailState::followLibrary);
        connect(albums, &QAbstractItemModel::dataChanged, this, &AlbumDetailState::followLibrary);
    }
    emit albumsChanged();
}

void AlbumDetailState::followLibrary()
{
    // An album with a null id is never followed, so it never reports albumGone.
    if (!m_albums || m_album.id().isNull())
        return;
    const QString key = AlbumGrouping::groupKey(m_album.title(), m_album.artist());
    for (const Album &candidate : m_albums->albums()) {
        if (AlbumGrouping::groupKey(candidate.title(), candidate.artist()) != key)
            continue;
        // The first album with the same key decides; when it is unchanged, nothing is emitted.
        if (candidate == m_album)
            return;
        const bool sameCover = candidate.coverImage() == m_album.coverImage();
        m_album = candidate;
        emit albumChanged();
        emit songCountTextChanged();
        // Only a different cover path restarts the cover; otherwise the cover already shown stays.
        if (!sameCover) {
            // The grid's cover was the old album's.
            m_preloadedCover.clear();
            emit preloadedCoverChanged();
            restart();
        }
        return;
    }
    // Reached only when no library album shares the key.
    emit albumGone();
}

QString AlbumDetailState::placeholderLetter() const { return AlbumGridState::initialLetter(m_album.title()); }

QString AlbumDetailState::songCountText() const { return songCountText(m_localization, m_album.songs().size()); }

QString AlbumDetailState::songCountText(const LocalizationManager *localization, qint64 count)
{
    // Without a localization the key itself is the template, so the count goes into the
    // untranslated "%lld Songs".
    return IntegerFormat::applyCount(
        [localization](const QString &key) { return localization ? localization->localizedString(key) : key; },
        QStringLiteral("%lld Songs"), count);
}

// The corner radius is given as a fraction of the side: 12 / 280 is about 0.043.
QUrl AlbumDetailState::fittedCoverSource() const
{
    // Corners of 12 on the frame.
    return CoverImageProvider::variant(m_cover, 12.0 / coverSide, QStringLiteral("fit"));
}

QUrl AlbumDetailState::blurredCoverSource() const
{
    return CoverImageProvider::variant(m_cover, 0, QStringLiteral("blur"));
}

void AlbumDetailState::componentComplete()
{
    m_complete = true;
    restart();
}

void AlbumDetailState::restart()
{
    // Before completion, property writes only store their values; the single restart in
    // componentComplete covers all of them.
    if (!m_complete)
        return;
    // Results of reads started before this point carry an older generation and are ignored.
    ++m_generation;
    // The cell's cover under a key of our own; the provider reads the file again for the larger frame.
    setCover(CoverImageProvider::copy(m_preloadedCover));
    // When the grid handed over no cover, the file is read instead.
    if (m_cover.isEmpty())
        loadCoverImage();
}

void AlbumDetailState::loadCoverImage()
{
    // A cover already shown, handed over or read before, is not read again.
    if (hasCover())
        return;
    const quint64 generation = m_generation;
    CoverImageLoader::readCached(m_album.coverImage(), QSizeF(coverSide, coverSide), false, this,
                                 [this, generation](const DecodedCover &cover) {
                                     // An image read for an album shown before does not replace this one's.
                                     if (generation == m_generation)
                                         setCover(CoverImageProvider::put(cover));
                                 });
}

void AlbumDetailState::setCover(const QUrl &cover)
{
    if (cover == m_cover)
        return;
    // The old key is released before it is replaced, so the provider does not keep its image.
    CoverImageProvider::release(m_cover);
    m_cover = cover;
    emit coverSourceChanged();
}
