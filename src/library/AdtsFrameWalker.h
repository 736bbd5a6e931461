#pragma once

#include <QtGlobal>

#include <optional>

class QIODevice;

// Counts the frames of a raw ADTS AAC stream by their 7-byte headers. The stream is read with
// plain reads in bounded chunks, never mapped: a file cut short by another program while it is
// walked only ends the walk early.
namespace AdtsFrameWalker {

struct Stream
{
    qint64 samples = 0;
    int sampleRate = 0;
    qint64 frames = 0;
    // From the first frame's channel configuration: 1 to 6 as they stand, 7 is 8 channels; 0 when
    // the stream describes its channels inside its frames instead.
    int channels = 0;
};

// Walks frames from the device's position: 12-bit sync, layer 0, a known sampling-frequency
// index, a length that covers its header and fits in what is left of the stream, and the rate of
// the first frame. The first frame that fails one of these ends the stream. None when not even
// the first frame is valid.
std::optional<Stream> walk(QIODevice &device);

// The tag length, then the frames after it. None when the device does not hold an ADTS stream.
std::optional<Stream> walkFile(QIODevice &device);

} // namespace AdtsFrameWalker
