#include "RegularFile.h"

#include <QImage>
#include <QImageReader>

namespace RegularFile {

QImage readImage(const QString &path, Status *status)
{
    QFile file;
    Status opened = open(path, file);
    QImage image;
    if (opened == Status::ok) {
        QImageReader reader(&file);
        image = reader.read();
        if (image.isNull())
            opened = Status::unreadable;
    }
    if (status)
        *status = opened;
    return image;
}

} // namespace RegularFile
