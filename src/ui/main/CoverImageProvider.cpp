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
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty()) {
        const QString mode = parts.value(2);
        if (mode == QStringLiteral("fit"))
            image = fitted(image, requestedSize, parts.value(1).toDouble());
        else if (mode == QStringLiteral("blur"))
            image = blurred(image, requestedSize);
        else
            image = filled(image, requestedSize, parts.value(1).toDouble());
    }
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

QImage CoverImageProvider::fitted(const QImage &image, const QSize &size, double cornerFraction)
{
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage out(scaled.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius is a fraction of the frame, so a narrow picture keeps the frame's corners.
    const double radius = std::max(0.0, cornerFraction) * size.width();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(scaled.size())), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPoint(0, 0), scaled);
    return out;
}

QImage CoverImageProvider::blurred(const QImage &image, const QSize &size)
{
    // Shrinking to a few dozen pixels and smoothing there spreads each pixel over a large share
    // of the backdrop, much as a wide Gaussian would, at a fraction of the cost.
    const QSize small = size.scaled(48, 48, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage tiny = filled(image, small, 0).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 3; ++pass) {
        QImage next = tiny;
        for (int y = 0; y < tiny.height(); ++y) {
            for (int x = 0; x < tiny.width(); ++x) {
                int r = 0, g = 0, b = 0, a = 0, n = 0;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int sx = std::clamp(x + dx, 0, tiny.width() - 1);
                        const int sy = std::clamp(y + dy, 0, tiny.height() - 1);
                        const QRgb p = tiny.pixel(sx, sy);
                        r += qRed(p); g += qGreen(p); b += qBlue(p); a += qAlpha(p); ++n;
                    }
                }
                next.setPixel(x, y, qRgba(r / n, g / n, b / n, a / n));
            }
        }
        tiny = next;
    }
    return tiny.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QUrl CoverImageProvider::variant(const QUrl &url, double cornerFraction, const QString &mode)
{
    const QString key = url.path().mid(1).section(QLatin1Char('/'), 0, 0);
    if (key.isEmpty())
        return {};
    return QUrl(QStringLiteral("image://covers/%1/%2/%3").arg(key, QString::number(cornerFraction), mode));
}

QImage CoverImageProvider::image(const QUrl &url)
{
    const QString key = url.path().mid(1).section(QLatin1Char('/'), 0, 0);
    if (key.isEmpty())
        return {};
    QMutexLocker locker(&store().lock);
    return store().images.value(key);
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
