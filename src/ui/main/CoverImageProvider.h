#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QUrl>

#include "CoverImageCache.h"

// Hands decoded cover images to QML as "image://covers/<key>". The loaders decode off the main
// thread, at the size their view shows, and put the finished cover here; the key is released when
// its view lets go of it. "<key>/<corner fraction>" fills the requested size; a third part "fit"
// or "blur" fits the picture inside it or makes a backdrop of it instead, and a number there blurs
// the filled image by that radius. The scaling runs on the image loader's thread; a request for
// more pixels than the held cover has (a cell's cover handed to a larger view) reads the file again
// at the requested size and keeps that instead, so a held cover is never larger than its largest
// view. (Every cover Image loads asynchronously, so those reads stay off the main thread.)
class CoverImageProvider : public QQuickImageProvider
{
public:
    CoverImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QUrl put(const DecodedCover &cover);
    // An image that is the whole picture: nothing to read again.
    static QUrl put(const QImage &image);
    static void release(const QUrl &url);
    static qsizetype heldCount();
    // The URL of a held image drawn one way: "fill" (cropped to the size asked for), "fit" or
    // "blur"; empty for an empty URL.
    static QUrl variant(const QUrl &url, double cornerFraction, const QString &mode);
    // The image a URL of this provider names (whatever follows its key), or a null image.
    static QImage image(const QUrl &url);
    // A key of its own for the cover a URL names, which outlives the URL's; empty when it names none.
    static QUrl copy(const QUrl &url);
    // The image scaled to fill the size (overflow cropped), corners rounded.
    static QImage filled(const QImage &image, const QSize &size, double cornerFraction);
    // A blur close to a Gaussian one whose standard deviation is the radius; the edges blur
    // against themselves, so a cover's colours reach its borders.
    static QImage blurred(const QImage &image, int radius);
    // The same held image drawn another way: corner radius as a fraction of the width, blur radius
    // in pixels of the requested size (0: none). Empty for an empty source.
    static QUrl variant(const QUrl &source, double cornerFraction, int blurRadius = 0);
    // The image scaled to fit inside the size with its aspect ratio kept, corners rounded; the
    // result is only as large as the fitted picture.
    static QImage fitted(const QImage &image, const QSize &size, double cornerFraction);
    // A heavily blurred copy filling the size, for backdrops.
    static QImage blurredBackdrop(const QImage &image, const QSize &size);
};
