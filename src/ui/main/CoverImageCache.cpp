/*
 * Decides whether a decoded cover has enough pixels for a requested frame. It keeps decoded covers
 * in one process-wide QCache keyed by file path, with each entry's cost counted in kilobytes of
 * image memory against the 96 MiB budget.
 */
#include "CoverImageCache.h"

#include "RegularFile.h"

#include <QCache>

bool DecodedCover::serves(const QSize &size, Qt::AspectRatioMode mode) const
{
    if (image.isNull())
        return false;
    // An empty source means the image is already the whole picture; an empty size asks for no
    // particular pixels.
    if (source.isEmpty() || size.isEmpty())
        return true;
    QSize needed = RegularFile::decodeSize(fullSize, size);
    // Fitting never needs more than the full picture scaled inside the frame.
    if (mode == Qt::KeepAspectRatio)
        needed = needed.boundedTo(fullSize.scaled(size, Qt::KeepAspectRatio));
    return image.width() >= needed.width() && image.height() >= needed.height();
}

namespace {

// In kilobytes: room for well over a thousand album cells of 120 x 120 at twice the pixels.
constexpr qsizetype budgetKb = 96 * 1024;

QCache<QString, DecodedCover> &cache()
{
    static QCache<QString, DecodedCover> instance(budgetKb);
    return instance;
}

} // namespace

namespace CoverImageCache {

DecodedCover find(const QString &filePath, const QSize &fillSize)
{
    const DecodedCover *cover = cache().object(filePath);
    return cover && cover->serves(fillSize) ? *cover : DecodedCover();
}

void insert(const QString &filePath, const DecodedCover &cover)
{
    if (filePath.isEmpty() || cover.isNull())
        return;
    // The cost is at least 1, so even tiny images count against the budget; QCache owns the new
    // copy.
    cache().insert(filePath, new DecodedCover(cover), std::max<qsizetype>(1, cover.image.sizeInBytes() / 1024));
}

void clear() { cache().clear(); }

} // namespace CoverImageCache
