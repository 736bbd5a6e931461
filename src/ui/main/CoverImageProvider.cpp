#include "CoverImageProvider.h"

#include "RegularFile.h"

#include <QList>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>

namespace {

struct Store
{
    QMutex lock;
    QHash<QString, DecodedCover> images;
    std::atomic<quint64> nextKey = 1;
};

Store &store()
{
    static Store instance;
    return instance;
}

} // namespace

CoverImageProvider::CoverImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

namespace {

QString keyOf(const QUrl &url) { return url.path().mid(1).section(QLatin1Char('/'), 0, 0); }

DecodedCover held(const QString &key)
{
    QMutexLocker locker(&store().lock);
    return store().images.value(key);
}

// The held cover, read again from its file when drawing it at `size` would enlarge it; the larger
// read replaces the held one (while the key is still held), so the next request finds it.
QImage imageFor(const QString &key, const DecodedCover &cover, const QSize &size, Qt::AspectRatioMode mode)
{
    if (cover.serves(size, mode))
        return cover.image;
    QSize fullSize;
    const QImage larger = RegularFile::readImage(cover.source, size, nullptr, &fullSize);
    if (larger.isNull() || larger.width() <= cover.image.width())
        return cover.image;
    QMutexLocker locker(&store().lock);
    if (auto found = store().images.find(key); found != store().images.end() && found->source == cover.source) {
        found->image = larger;
        if (larger.size() == fullSize)
            found->source.clear();
    }
    return larger;
}

} // namespace

QImage CoverImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // "<key>", "<key>/<corner radius as a fraction of the width>" or "<key>/<corner>/<blur radius>"
    const QStringList parts = id.split(QLatin1Char('/'));
    const QString key = parts.value(0), mode = parts.value(2);
    const DecodedCover cover = held(key);
    QImage image = cover.image;
    if (cover.isNull() || !requestedSize.isValid() || requestedSize.isEmpty()) {
        // Nothing to draw, or drawn as held.
    } else if (mode == QStringLiteral("fit")) {
        image = fitted(imageFor(key, cover, requestedSize, Qt::KeepAspectRatio), requestedSize,
                       parts.value(1).toDouble());
    } else if (mode == QStringLiteral("blur")) {
        // A backdrop is drawn from a few dozen pixels: the held cover always has them.
        image = blurredBackdrop(cover.image, requestedSize);
    } else {
        image = filled(imageFor(key, cover, requestedSize, Qt::KeepAspectRatioByExpanding), requestedSize,
                       parts.value(1).toDouble());
    }
    // A number in the third part blurs the drawn image by that radius.
    if (const int blur = mode.toInt(); !image.isNull() && blur > 0)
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
    const QString key = keyOf(url);
    return key.isEmpty() ? QImage() : held(key).image;
}

QUrl CoverImageProvider::copy(const QUrl &url)
{
    const QString key = keyOf(url);
    const DecodedCover cover = key.isEmpty() ? DecodedCover() : held(key);
    return cover.isNull() ? QUrl() : put(cover);
}

QUrl CoverImageProvider::put(const DecodedCover &cover)
{
    const QString key = QString::number(store().nextKey++);
    QMutexLocker locker(&store().lock);
    store().images.insert(key, cover);
    return QUrl(QStringLiteral("image://covers/") + key);
}

QUrl CoverImageProvider::put(const QImage &image) { return put(DecodedCover{image, {}, image.size()}); }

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
