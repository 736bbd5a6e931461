#include "CoverImageProvider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>

namespace {

struct Store
{
    QMutex lock;
    QHash<QString, QImage> images;
    std::atomic<quint64> nextKey = 1;
};

Store &store()
{
    static Store instance;
    return instance;
}

} // namespace

CoverImageProvider::CoverImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage CoverImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // "<key>" or "<key>/<corner radius as a fraction of the width>"
    const QStringList parts = id.split(QLatin1Char('/'));
    QImage image;
    {
        QMutexLocker locker(&store().lock);
        image = store().images.value(parts.value(0));
    }
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = filled(image, requestedSize, parts.value(1).toDouble());
    if (size)
        *size = image.size();
    return image;
}

QImage CoverImageProvider::filled(const QImage &image, const QSize &size, double cornerFraction)
{
    // Scale to fill, keep the aspect ratio, crop the overflow around the centre.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop(QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2), size);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::max(0.0, cornerFraction) * size.width();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPoint(0, 0), scaled, crop);
    return out;
}

QUrl CoverImageProvider::put(const QImage &image)
{
    const QString key = QString::number(store().nextKey++);
    QMutexLocker locker(&store().lock);
    store().images.insert(key, image);
    return QUrl(QStringLiteral("image://covers/") + key);
}

void CoverImageProvider::release(const QUrl &url)
{
    if (url.isEmpty())
        return;
    QMutexLocker locker(&store().lock);
    store().images.remove(url.path().mid(1));
}

qsizetype CoverImageProvider::heldCount()
{
    QMutexLocker locker(&store().lock);
    return store().images.size();
}
