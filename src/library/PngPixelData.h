#pragma once

#include <QByteArray>

#include <optional>

// What of a PNG cover reaches Qt's PNG reader: the chunks that make its pixels, and of its
// compressed image data no more than its rows. Qt's reader would otherwise read every chunk the
// file holds and inflate all of the image data, however far past the rows it runs.
namespace PngPixelData {

// The PNG with only the chunks that make its pixels, in their order, checksums kept: the critical
// ones (IHDR, PLTE, IDAT, IEND) up to the first IEND, and no PLTE past the image data.
QByteArray pixelChunks(const QByteArray &png);

// The PNG with its image data compressed anew from its rows alone, where the compressed stream runs
// on past its last row; nothing where it ends with the rows, or fails or ends before them, and the
// PNG is read as it is.
std::optional<QByteArray> endedAtRows(const QByteArray &png);

} // namespace PngPixelData
