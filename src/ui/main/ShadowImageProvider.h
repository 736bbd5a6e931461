#pragma once

#include <QColor>
#include <QObject>
#include <QQuickImageProvider>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Soft shadows of rounded rectangles, made once per shape and colour and shared through the image
// cache by every item that casts the same one (all rows of a list, all cells of a calendar). The
// image is the rectangle blurred by about half the shadow's radius, with room around it for the
// blur to fade out; a view puts it behind the caster, moved by the shadow's offset.
class ShadowImageProvider : public QQuickImageProvider
{
public:
    ShadowImageProvider();

    // id: "<width>x<height>/<corner radius>/<blur radius>/<AARRGGBB>"
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // How far the shadow reaches beyond its rectangle on each side.
    static int margin(double blurRadius);
    static QImage render(const QSize &size, double cornerRadius, double blurRadius, const QColor &color);
};

// What QML calls to cast a shadow: the image of it, and the margin that image has around the
// rectangle.
class Shadows : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Empty for an empty rectangle or a fully transparent colour: nothing to draw.
    Q_INVOKABLE static QUrl url(const QSizeF &size, double cornerRadius, double blurRadius, const QColor &color);
    Q_INVOKABLE static int margin(double blurRadius) { return ShadowImageProvider::margin(blurRadius); }
};
