#include "IconImageProvider.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString iconPath(const QString &name)
{
    return QStringLiteral(":/Quavermill/Ui/main/icons/%1.svg").arg(name);
}

} // namespace

IconImageProvider::IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

bool IconImageProvider::hasIcon(const QString &name)
{
    // A name with a slash is refused, so a name always maps to a file directly in the icons
    // folder.
    return !name.contains(QLatin1Char('/')) && QFile::exists(iconPath(name));
}

QImage IconImageProvider::render(const QString &name, const QColor &color, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An unknown name or empty size still returns the transparent image, so nothing is drawn
    // instead of a null image.
    if (!hasIcon(name) || size.isEmpty())
        return image;
    QSvgRenderer renderer(iconPath(name));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // Keep the shape, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? id : id.left(slash);
    QColor color(Qt::black);
    // "ff336699" reads as 0xff336699, an opaque colour; a part that is not hexadecimal reads as 0,
    // fully transparent.
    if (slash >= 0)
        color = QColor::fromRgba(id.mid(slash + 1).toUInt(nullptr, 16));
    const QSize renderSize = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
    if (size)
        *size = renderSize;
    return render(name, color, renderSize);
}

QUrl SystemImages::url(const QString &name, const QColor &color)
{
    // Eight zero-padded digits, so green 0x0000ff00 becomes "0000ff00", exactly what requestImage
    // parses back.
    return QUrl(QStringLiteral("image://icons/%1/%2").arg(name).arg(color.rgba(), 8, 16, QLatin1Char('0')));
}
