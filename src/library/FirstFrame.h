#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// The first frame of a GIF or WebP cover, still or animated, on its canvas, for the cover
// transcoder to write a row at a time. The canvas and the frame's sizes come from the headers and
// are checked against the transcoder's bounds before anything decodes; later frames are never
// read. A GIF is read by the LZW reader here, which stops once the frame's pixels are spelt out,
// however much data follows; a WebP frame by libwebp, into a buffer of its size.
namespace FirstFrame {

enum class Outcome {
    decoded,    // the frame is in `frame`
    notHandled, // neither a GIF nor a WebP picture
    damaged,    // a GIF or WebP picture that does not decode
    tooCostly,  // past CoverTranscoder::maxPixels or maxDecodeBytes: nothing decoded
};

struct Frame
{
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::array<unsigned char, 3> background{};
    // The frame's part of the canvas.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Row after row: one palette index a pixel (a GIF), or three bytes of RGB (a WebP).
    QByteArray pixels;
    bool indexed = false;
    std::array<unsigned char, 256 * 3> palette{}; // entries a GIF's table lacks are black

    // Row `y` of the canvas as RGB, canvasWidth * 3 bytes.
    void canvasRow(int y, unsigned char *rgb) const;
};

struct Result
{
    Outcome outcome = Outcome::notHandled;
    Frame frame;
};

Result decode(QByteArrayView picture);

} // namespace FirstFrame
