#pragma once

#include <QByteArray>
#include <QImage>

// Decodes whole, with Qt's image readers, a cover picture that CoverTranscoder leaves to the caller
// (an interlaced or damaged PNG, a CMYK JPEG, a BMP), but only where the transcoder's bounds bound
// what that costs. Qt picks a reader by the picture's content, and would take any format it has a
// plugin for, at whatever cost that format allows: an SVG is drawn at its own size however much it
// holds (and a JPEG inside one reaches Qt's reader unchecked), and Qt's GIF reader spells out all
// of a frame's compressed data, which may hold thousands of times more pixels than the picture has.
// So only raster formats whose readers take time and memory in proportion to the picture's pixels
// are read, a PNG without its chunks that hold no pixels; any other format is no picture here.
// Those read stay within CoverTranscoder::maxPixels and what Qt's reader would allocate within
// CoverTranscoder::maxDecodeBytes and Qt's own allocation limit: a picture past them is refused as
// too costly before Qt's reader refuses it unnamed.
namespace CoverFallbackDecoder {

enum class Outcome {
    decoded,    // the picture is in `image`
    unreadable, // no reader takes it, a format whose cost its pixels do not bound, or it does not decode
    tooCostly,  // past the bounds: nothing decoded it
};

struct Result
{
    Outcome outcome;
    QImage image;
};

Result decode(const QByteArray &picture);

} // namespace CoverFallbackDecoder
