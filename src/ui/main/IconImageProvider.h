#pragma once

#include <QColor>
#include <QObject>
#include <QQuickImageProvider>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The icons of the views, keyed by the names the views use for them ("play.fill", "heart", ...).
// Each is a small monochrome SVG of our own, rendered at the size asked for and filled with one
// colour, so every icon takes its colour from the current theme.
class IconImageProvider : public QQuickImageProvider
{
public:
    IconImageProvider();

    // id: "<name>/<AARRGGBB>"
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static bool hasIcon(const QString &name);
    static QImage render(const QString &name, const QColor &color, const QSize &size);
};

// What QML calls to name an icon: the URL of the icon in a colour.
class SystemImages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QUrl url(const QString &name, const QColor &color);
};
