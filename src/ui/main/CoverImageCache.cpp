#include "CoverImageCache.h"

#include <QCache>

namespace {

// In kilobytes: room for a few hundred album covers of the usual size.
constexpr qsizetype budgetKb = 96 * 1024;

QCache<QString, QImage> &cache()
{
    static QCache<QString, QImage> instance(budgetKb);
    return instance;
}

} // namespace

namespace CoverImageCache {

QImage find(const QString &filePath)
{
    const QImage *image = cache().object(filePath);
    return image ? *image : QImage();
}

void insert(const QString &filePath, const QImage &image)
{
    if (filePath.isEmpty() || image.isNull())
        return;
    cache().insert(filePath, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
}

void clear() { cache().clear(); }

} // namespace CoverImageCache
