#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QUrl>

// Hands decoded cover images to QML as "image://covers/<key>". The loaders decode off the main
// thread and put the finished image here; the key is released when its view lets go of it.
// "<key>/<corner>/<blur>" asks for the image with rounded corners and a blur (radius in pixels of
// the requested size); QML images that load asynchronously get it made off the main thread.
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
    // A blur close to a Gaussian one whose standard deviation is the radius; the edges blur
    // against themselves, so a cover's colours reach its borders.
    static QImage blurred(const QImage &image, int radius);
    // The same held image drawn another way: corner radius as a fraction of the width, blur radius
    // in pixels of the requested size (0: none). Empty for an empty source.
    static QUrl variant(const QUrl &source, double cornerFraction, int blurRadius = 0);
};
