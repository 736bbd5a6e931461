#pragma once

#include <QtGlobal>

#include <optional>

class QIODevice;

// Reads MPEG audio (layers I to III of MPEG-1, 2 and 2.5: mp3 and its kin) by its 4-byte frame
// headers. Where no Xing, Info or VBRI frame leads the audio, TagLib, and GStreamer at first, take
// the first frame's bit rate as the whole stream's; where the rate varies, that length can be off
// several times. Where such a header frame no longer describes the file (a download cut short or
// filled with zeros, songs joined with the first one's header frame kept, parts of two sample rates
// under one), its length is as wrong. Both are counted here from the frames instead.
namespace MpegFrameWalker {

constexpr int headerSize = 4;

struct FrameHeader
{
    int version = 0; // 10 for MPEG-1, 20 for MPEG-2, 25 for MPEG-2.5
    int layer = 0;
    int bitrate = 0; // kbit/s
    int sampleRate = 0;
    int samples = 0; // per channel, in one frame
    int length = 0;  // in bytes, the header included

    // Whether the frames can belong to one stream: a stream keeps its version, layer and sample
    // rate (the fields TagLib compares too), while its bit rate, padding and stereo mode may change.
    bool sameStream(const FrameHeader &other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

// The header in the first 4 bytes, or none: no sync, a reserved version, layer or sample rate, or a
// bit rate that gives no frame length (free format, or the forbidden index).
std::optional<FrameHeader> parseHeader(const uchar *bytes);

// The first audio frame of a stream, after any ID3v2 tag and header frame.
struct AudioStart
{
    qint64 position = 0;
    FrameHeader frame;
};

// Where the length of the MPEG audio stream on the device (from its first byte) must be counted
// because neither a header frame nor the first frame's rate would tell it: a Xing, Info or VBRI
// frame gives the frame count but its audio is not seen to end where its byte count says (see
// endsAsStated); or no such frame gives it, and the rate differs between the frames looked at (the
// first few dozen, and a few places through the stream), or a place holds frames of another stream.
// None for every other stream, and for bytes that hold no MPEG audio. Costs a few small reads.
std::optional<AudioStart> needsCount(QIODevice &device);

// Whether the audio that a Xing, Info or VBRI frame at `headerStart` leads, stating `frames` frames
// in `bytes` bytes from its own first byte, ends there within a few frames: whole frames of the
// header frame's stream run up to that point, so the file is neither cut short nor filled there
// with zeros or a tag, no frames of another stream end it, and no frames of a song joined on follow,
// straight on or behind the tags that end a song (ID3v1, APE, Lyrics3v2) and start one (ID3v2).
// False where no frame header starts at `headerStart`. Costs one small read at the header frame,
// one near the end, and one past each large tag that follows it.
bool endsAsStated(QIODevice &device, qint64 headerStart, quint32 frames, quint32 bytes);

// The stream's length in seconds: each frame's samples over its own sample rate, counted from the
// start in one pass in bounded chunks, so that songs of different rates joined together each count
// at their own. The header frame in front of the start is not counted, as decoders drop it; those of
// songs joined on are, as decoders play them. The count ends where the frames do, before an ID3v1
// or APE tag, trailing junk or a cut last frame, and goes on past damage where two whole frames
// follow each other again. None when no whole frame follows the start.
std::optional<double> countedLength(QIODevice &device, const AudioStart &start);

// The counted length where the stream needs it, else none.
std::optional<double> countedLength(QIODevice &device);

} // namespace MpegFrameWalker
