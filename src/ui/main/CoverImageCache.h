#pragma once

#include <QImage>
#include <QString>

// Decoded covers kept on the main thread by file path, the least recently used dropped first once
// they pass a memory budget, so a cell scrolled out of sight and back shows its cover without
// reading the file again.
namespace CoverImageCache {

// The cached image of the file, or a null image.
QImage find(const QString &filePath);
void insert(const QString &filePath, const QImage &image);
void clear();

} // namespace CoverImageCache
