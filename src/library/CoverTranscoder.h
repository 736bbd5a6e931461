#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Turns a tag's cover picture into the JPEG the cover cache stores, of the picture's own size,
// one row at a time: the picture is never held decoded, so a 6000 x 6000 cover costs a row of
// pixels rather than the 144 MB that Qt's image allocation limit refuses. Reads baseline and
// progressive JPEG (greyscale, YCbCr or RGB) and non-interlaced PNG; for anything else, or a
// picture that does not decode, it answers none and the caller decodes the picture whole.
namespace CoverTranscoder {

// Beyond this many pixels a picture is not re-encoded here: it bounds the time one cover takes.
constexpr qint64 maxPixels = 100'000'000;

// The picture as a JPEG of `quality` (0 to 100): greyscale pictures stay greyscale, colour ones
// are written as RGB, and an alpha channel is dropped (the colours stored under it stay).
std::optional<QByteArray> toJpeg(QByteArrayView picture, int quality);

} // namespace CoverTranscoder
