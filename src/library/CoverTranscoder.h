#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Turns a tag's cover picture into the JPEG the cover cache stores, of the picture's own size,
// one row at a time: the picture is never held decoded, so a 6000 x 6000 cover costs a row of
// pixels rather than the 144 MB that Qt's image allocation limit refuses. Reads baseline and
// progressive JPEG (greyscale, YCbCr or RGB) and non-interlaced PNG, and the first frame of a GIF
// or WebP (see FirstFrame), which is held decoded within the bounds below. Anything else, or a
// picture that does not decode, is left to the caller, which may decode it whole; a picture that
// would cost more than the bounds below is refused, and must not be decoded whole either.
namespace CoverTranscoder {

// Beyond this many pixels a picture is not re-encoded: it bounds the time one pass over a cover
// takes.
constexpr qint64 maxPixels = 100'000'000;

// Beyond this many scans a JPEG is not decoded. Each scan of a progressive picture is a pass over
// the coefficients of every block it covers, however few bytes it takes: a 1 MB file of 25,000
// scans that carry nothing would hold the scan of the library for half a minute. Encoders write
// some 10 (libjpeg's progression, mozjpeg's), and rarely more than a few dozen.
constexpr int maxScans = 100;

// What decoding one picture may hold at once. A progressive (multi-scan) JPEG is decoded from the
// coefficients of the whole picture, two bytes a sample, so its header alone decides the cost: a
// 1 KB file that declares 10000 x 10000 would take 300 MB. This is Qt's own allocation limit for a
// decoded picture, so no cover costs more than before the transcoder; a 4000 x 4000 progressive
// picture without chroma subsampling (96 MB of coefficients) stays within.
constexpr qint64 maxDecodeBytes = 128 * 1024 * 1024;

// The largest JPEG written. Even noise takes some 6.4 bits a pixel at quality 80, 80 MB at
// maxPixels, so no picture within maxPixels should reach it; it bounds the output whatever comes in.
constexpr qsizetype maxJpegBytes = 128 * 1024 * 1024;

enum class Outcome {
    transcoded, // the JPEG is in `jpeg`
    unhandled,  // not a format read here, or damaged: the caller may decode the picture whole
    tooCostly,  // past maxPixels, maxScans, maxDecodeBytes or maxJpegBytes: no decoder should try it
};

struct Result
{
    Outcome outcome;
    QByteArray jpeg;
};

// The picture as a JPEG of `quality` (0 to 100): greyscale pictures stay greyscale, colour ones
// are written as RGB, and an alpha channel is dropped (the colours stored under it stay).
Result toJpeg(QByteArrayView picture, int quality);

} // namespace CoverTranscoder
