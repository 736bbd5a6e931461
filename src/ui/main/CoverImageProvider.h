#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QUrl>

// Hands decoded cover images to QML as "image://covers/<key>". The loaders decode off the main
// thread and put the finished image here; the key is released when its view lets go of it.
class CoverImageProvider : public QQuickImageProvider
{
public:
    CoverImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QUrl put(const QImage &image);
    static void release(const QUrl &url);
    static qsizetype heldCount();
    // The image scaled to fill the size (overflow cropped), corners rounded.
    static QImage filled(const QImage &image, const QSize &size, double cornerFraction);
};
