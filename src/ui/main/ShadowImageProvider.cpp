#include "ShadowImageProvider.h"

#include "CoverImageProvider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Beyond these a request is not a shadow any view casts; they bound the work a URL can ask for.
constexpr int largestSide = 4096;
constexpr double largestBlur = 100.0;

// The box half-width of the blur: three box passes come close to a Gaussian of that deviation,
// and a shadow's radius reads best as about two deviations.
int boxRadius(double blurRadius)
{
    return int(std::lround(std::clamp(blurRadius, 0.0, largestBlur) / 2.0));
}

} // namespace

ShadowImageProvider::ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

int ShadowImageProvider::margin(double blurRadius)
{
    // Three passes spread each edge by three box widths.
    return 3 * boxRadius(blurRadius);
}

QImage ShadowImageProvider::render(const QSize &size, double cornerRadius, double blurRadius, const QColor &color)
{
    const int around = margin(blurRadius);
    QImage image(size + QSize(2 * around, 2 * around), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        QPainterPath shape;
        const double corner = std::clamp(cornerRadius, 0.0, std::min(size.width(), size.height()) / 2.0);
        shape.addRoundedRect(QRectF(QPointF(around, around), QSizeF(size)), corner, corner);
        painter.drawPath(shape);
    }
    return CoverImageProvider::blurred(image, boxRadius(blurRadius));
}

QImage ShadowImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    const QStringList sides = parts.value(0).split(QLatin1Char('x'));
    const QSize shape(sides.value(0).toInt(), sides.value(1).toInt());
    const QColor color = QColor::fromString(QLatin1Char('#') + parts.value(3));
    QImage image;
    if (parts.size() == 4 && sides.size() == 2 && !shape.isEmpty() && shape.width() <= largestSide
        && shape.height() <= largestSide && color.isValid())
        image = render(shape, parts.value(1).toDouble(), parts.value(2).toDouble(), color);
    if (size)
        *size = image.size();
    return image;
}

QUrl Shadows::url(const QSizeF &size, double cornerRadius, double blurRadius, const QColor &color)
{
    const QSize shape = size.toSize();
    if (shape.isEmpty() || color.alpha() == 0)
        return {};
    const QString id = QStringLiteral("%1x%2/%3/%4/%5")
                           .arg(shape.width())
                           .arg(shape.height())
                           .arg(cornerRadius)
                           .arg(blurRadius)
                           .arg(color.name(QColor::HexArgb).mid(1));
    return QUrl(QStringLiteral("image://shadows/") + id);
}
