#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// A cover decoded for a view: the picture at the size it was read for, where it came from and
// the picture's own size, so that a view asking for more pixels can read the file again.
struct DecodedCover
{
    QImage image;
    // The file when it holds more pixels than image; empty when image is the whole picture.
    QString source;
    QSize fullSize;

    bool isNull() const { return image.isNull(); }
    // Whether image is as large as a read for a frame of `size` pixels would make it: filled
    // (cropped to the frame) or fitted inside it.
    bool serves(const QSize &size, Qt::AspectRatioMode mode = Qt::KeepAspectRatioByExpanding) const;
};

// Decoded covers kept on the main thread by file path, the least recently used dropped first once
// they pass a memory budget, so a cell scrolled out of sight and back shows its cover without
// reading the file again. They are held at the size they were read for, never whole.
namespace CoverImageCache {

// The cached cover of the file when it serves a frame of fillSize pixels, or a null cover.
DecodedCover find(const QString &filePath, const QSize &fillSize);
void insert(const QString &filePath, const DecodedCover &cover);
void clear();

} // namespace CoverImageCache
