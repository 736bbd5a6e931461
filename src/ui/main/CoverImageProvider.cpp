#include "CoverImageProvider.h"

#include <QList>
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
    // "<key>", "<key>/<corner radius as a fraction of the width>" or "<key>/<corner>/<blur radius>"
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
            image = blurredBackdrop(image, requestedSize);
        else
            image = filled(image, requestedSize, parts.value(1).toDouble());
    }
    // A number in the third part blurs the drawn image by that radius.
    if (const int blur = parts.value(2).toInt(); !image.isNull() && blur > 0)
        image = blurred(image, blur);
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

namespace {

// One pass of a moving average of 2 * radius + 1 pixels along each row (or column), the samples
// beyond the edge taken from the edge pixel.
void boxBlurLines(QImage &image, int radius, bool horizontal)
{
    const int length = horizontal ? image.width() : image.height();
    const int lines = horizontal ? image.height() : image.width();
    const int window = 2 * radius + 1;
    QList<QRgb> source(length);
    for (int line = 0; line < lines; ++line) {
        const auto pixel = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i)
            source[i] = pixel(i);
        const auto at = [&](int i) { return source[std::clamp(i, 0, length - 1)]; };
        int sum[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i) {
            const QRgb c = at(i);
            sum[0] += qAlpha(c), sum[1] += qRed(c), sum[2] += qGreen(c), sum[3] += qBlue(c);
        }
        for (int i = 0; i < length; ++i) {
            pixel(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            const QRgb out = at(i - radius), in = at(i + radius + 1);
            sum[0] += qAlpha(in) - qAlpha(out), sum[1] += qRed(in) - qRed(out);
            sum[2] += qGreen(in) - qGreen(out), sum[3] += qBlue(in) - qBlue(out);
        }
    }
}

} // namespace

QImage CoverImageProvider::blurred(const QImage &image, int radius)
{
    if (image.isNull() || radius <= 0)
        return image;
    // Three box passes each way come within a few percent of a Gaussian whose standard deviation
    // is about the box's half width.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int box = radius;
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurLines(out, box, true);
        boxBlurLines(out, box, false);
    }
    return out;
}

QUrl CoverImageProvider::variant(const QUrl &source, double cornerFraction, int blurRadius)
{
    if (source.isEmpty())
        return {};
    const QString key = source.path().mid(1).section(QLatin1Char('/'), 0, 0);
    QString id = key + QLatin1Char('/') + QString::number(cornerFraction);
    if (blurRadius > 0)
        id += QLatin1Char('/') + QString::number(blurRadius);
    return QUrl(QStringLiteral("image://covers/") + id);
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

QImage CoverImageProvider::blurredBackdrop(const QImage &image, const QSize &size)
{
    // Shrinking to a few dozen pixels and smoothing there spreads each pixel over a large share
    // of the backdrop, much as a wide Gaussian would, at a fraction of the cost.
    const QSize small = size.scaled(48, 48, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return blurred(filled(image, small, 0), 2).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
