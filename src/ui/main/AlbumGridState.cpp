/*
 * Holds which album the detail overlay shows, together with a provider copy of the clicked cell's
 * cover. Selecting replaces both; closing clears only the open flag, so the shown values remain
 * while the overlay leaves.
 */
#include "AlbumGridState.h"

#include "CoverImageProvider.h"

#include <QTextBoundaryFinder>

AlbumGridState::AlbumGridState(QObject *parent) : QObject(parent) {}

AlbumGridState::~AlbumGridState() { CoverImageProvider::release(m_shownCover); }

void AlbumGridState::selectAlbum(const Album &album, const QUrl &cellCover)
{
    // The cover first, then the album.
    const QUrl cover = CoverImageProvider::copy(cellCover);
    // The copy is taken before the old key is released. Cover signals go out before
    // selectionChanged, so the overlay already has its cover when it opens.
    CoverImageProvider::release(m_shownCover);
    m_shownCover = cover;
    m_shownAlbum = album;
    m_open = true;
    emit selectedCoverChanged();
    emit shownChanged();
    emit selectionChanged();
}

void AlbumGridState::closeAlbumDetail()
{
    if (!m_open)
        return;
    m_open = false;
    emit selectionChanged();
    emit selectedCoverChanged();
}

QString AlbumGridState::initialLetter(const QString &title)
{
    if (title.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    const qsizetype end = graphemes.toNextBoundary();
    // When no boundary is found, end is 0 and a single code unit is taken instead.
    return title.left(end > 0 ? end : 1).toUpper();
}
