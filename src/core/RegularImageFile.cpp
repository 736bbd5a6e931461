#include "RegularFile.h"

#include <QImage>
#include <QImageReader>

namespace RegularFile {

QSize decodeSize(const QSize &fullSize, const QSize &fillSize)
{
    if (fullSize.isEmpty() || fillSize.isEmpty())
        return fullSize;
    QSize target = fullSize.scaled(fillSize, Qt::KeepAspectRatioByExpanding);
    if (target.width() > 4 * fillSize.width() || target.height() > 4 * fillSize.height())
        target = fullSize.scaled(fillSize * 4, Qt::KeepAspectRatio);
    if (target.width() >= fullSize.width() || target.height() >= fullSize.height())
        return fullSize;
    return target.expandedTo(QSize(1, 1));
}

QImage readImage(const QString &path, const QSize &fillSize, Status *status, QSize *fullSize)
{
    QFile file;
    Status opened = open(path, file);
    QImage image;
    QSize full;
    if (opened == Status::ok) {
        QImageReader reader(&file);
        // Read from the header alone, so the scale is set before any pixel is decoded.
        full = reader.size();
        if (const QSize target = decodeSize(full, fillSize); target != full)
            reader.setScaledSize(target);
        // The JPEG reader finishes libjpeg's eighths reduction with a smooth scale (and decodes
        // with the accurate transform) only at a quality of 50 or more: said, not left to a default.
        reader.setQuality(90);
        image = reader.read();
        if (image.isNull())
            opened = Status::unreadable;
    }
    if (status)
        *status = opened;
    if (fullSize)
        *fullSize = full;
    return image;
}

} // namespace RegularFile
