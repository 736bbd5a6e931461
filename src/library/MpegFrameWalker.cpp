#include "MpegFrameWalker.h"

#include "Id3v2Header.h"
#include "StreamWindow.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace MpegFrameWalker {

namespace {

// Kilobits a second by [MPEG-1 or not][layer - 1][index]; 0 where the index gives no rate.
constexpr int bitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// How far past the ID3v2 tag the first frame is looked for, as a file that is no MPEG audio
// costs no more than this to refuse.
constexpr qint64 firstFrameSearch = 1024 * 1024;
// A quiet start can hold one rate for seconds, so beyond the first frames the rate is looked at
// in a few places through the stream. A file whose rate never changes costs these few small reads
// besides TagLib's own.
constexpr int firstFramesSampled = 32;
constexpr int placesSampled = 8;
constexpr int framesSampledAtPlace = 4;
constexpr qint64 placeSearch = 8 * 1024;
// Each read is a system call, which costs more than the bytes: the ID3v2 header and the first
// frames up to 128 kbit/s come in the first read, and a place's few frames, at the first frame's
// size, in one.
constexpr qint64 firstChunk = 16 * 1024;
constexpr qint64 placeFrames = framesSampledAtPlace + 3; // a pair to find, its frames, and the way to it
constexpr qint64 leastPlaceChunk = 2 * 1024;
constexpr qint64 unbounded = std::numeric_limits<qint64>::max();
// How far, in the header frame's average frames, the audio may end from where the header frame
// says before it is taken not to describe the file.
constexpr qint64 statedEndSlackFrames = 4;
// MPEG-2.5 layer II at 160 kbit/s and 8,000 Hz, padded.
constexpr qint64 largestFrameLength = 2881;
constexpr qint64 id3v1Size = 128;
// A song joined on may carry a tag of its own behind one that a tool put between the songs.
constexpr int mostTagsBetweenSongs = 4;

// What a Xing, Info or VBRI frame in front of the audio tells, looked for as TagLib does: its tag
// anywhere in the first frame, and a Xing or Info frame, whether usable or not, ends the search.
struct HeaderFrame
{
    enum Kind {
        none,
        givesLength, // the readers take the length from it
        unusable,    // a header frame without a frame count and a size: no audio, and no length
    };
    Kind kind = none;
    quint32 frames = 0;
    quint32 bytes = 0; // from the header frame's first byte to the end of the audio
};

HeaderFrame headerFrameIn(QByteArrayView frame)
{
    const auto word = [&frame](qsizetype at) { return qFromBigEndian<quint32>(frame.data() + at); };
    const auto counts = [](quint32 frames, quint32 bytes) {
        return frames > 0 && bytes > 0 ? HeaderFrame{HeaderFrame::givesLength, frames, bytes}
                                       : HeaderFrame{HeaderFrame::unusable};
    };
    qsizetype at = frame.indexOf("Xing");
    if (at < 0)
        at = frame.indexOf("Info");
    if (at >= 0) {
        // Flags, then the frame count and the byte count, when the flags' two low bits say so.
        if (frame.size() < at + 16 || (frame[at + 7] & 0x03) != 0x03)
            return {HeaderFrame::unusable};
        return counts(word(at + 8), word(at + 12));
    }
    at = frame.indexOf("VBRI");
    if (at < 0)
        return {};
    if (frame.size() < at + 32)
        return {HeaderFrame::unusable};
    return counts(word(at + 14), word(at + 10));
}

// The length of the ID3v2 tag at the window's position, or 0 where none starts there.
qint64 id3v2TagAt(StreamWindow &window)
{
    return window.ensure(Id3v2Header::headerSize)
               ? Id3v2Header::tagLength(QByteArrayView(window.data(), Id3v2Header::headerSize))
               : 0;
}

// Whether the window's position holds a frame of the stream (of any stream when `reference` is
// null) whose length leads straight to the header of another. Two such headers in a row are rare
// in bytes that are no MPEG audio.
std::optional<FrameHeader> framePairAt(StreamWindow &window, const FrameHeader *reference)
{
    const auto frame = parseHeader(window.data());
    if (!frame || (reference && !frame->sameStream(*reference)) || !window.ensure(frame->length + headerSize))
        return std::nullopt;
    const auto next = parseHeader(window.data() + frame->length);
    if (!next || !next->sameStream(*frame))
        return std::nullopt;
    return frame;
}

// Moves the window to the next frame pair within `limit` bytes of its position.
std::optional<FrameHeader> findFramePair(StreamWindow &window, const FrameHeader *reference, qint64 limit)
{
    qint64 searched = 0;
    while (searched <= limit && window.ensure(headerSize)) {
        const qint64 span = window.available() - (headerSize - 1);
        const void *sync = std::memchr(window.data(), 0xFF, size_t(span));
        const qint64 skipped = sync ? static_cast<const uchar *>(sync) - window.data() : span;
        window.advance(skipped);
        searched += skipped;
        if (!sync || searched > limit)
            continue;
        if (const auto frame = framePairAt(window, reference))
            return frame;
        window.advance(1);
        ++searched;
    }
    return std::nullopt;
}

// Whether the next `count` frames from the window's position keep the reference's rate, as far as
// they go.
bool keepsRate(StreamWindow &window, const FrameHeader &reference, int count)
{
    for (int i = 0; i < count && window.ensure(headerSize); ++i) {
        const auto frame = parseHeader(window.data());
        if (!frame || !frame->sameStream(reference) || !window.ensure(frame->length))
            break;
        if (frame->bitrate != reference.bitrate)
            return false;
        window.advance(frame->length);
    }
    return true;
}

// Whether the rate differs from the first audio frame's in a few places spread over the stream
// after the first frames.
bool rateVariesFurtherOn(QIODevice &device, qint64 audioStart, qint64 size, const FrameHeader &first)
{
    for (int place = 1; place <= placesSampled; ++place) {
        StreamWindow window(device, audioStart + (size - audioStart) / (placesSampled + 1) * place,
                            qMax(leastPlaceChunk, placeFrames * first.length));
        if (findFramePair(window, &first, placeSearch) && !keepsRate(window, first, framesSampledAtPlace))
            return true;
    }
    return false;
}

// Whether MPEG frames follow at the window's position: a frame pair of any stream, straight on or
// behind the tags of songs joined: the first one's ID3v1 tag, the ID3v2 tags in front of the next.
bool framesFollow(QIODevice &device, StreamWindow &window)
{
    if (window.ensure(id3v1Size) && std::memcmp(window.data(), "TAG", 3) == 0)
        window.advance(id3v1Size);
    std::optional<StreamWindow> afterTag;
    StreamWindow *at = &window;
    for (int tags = 0;; ++tags) {
        if (!at->ensure(headerSize))
            return false;
        if (framePairAt(*at, nullptr))
            return true;
        const qint64 tag = id3v2TagAt(*at);
        if (tag == 0 || tags == mostTagsBetweenSongs)
            return false;
        const qint64 next = at->position() + tag;
        afterTag.emplace(device, next, leastPlaceChunk);
        at = &*afterTag;
    }
}

// Whether the audio that a header frame at `headerStart` leads ends, within a few frames, where its
// byte count says: the file is not cut short, and no frames go on past that point, as where songs
// were joined with the first one's header frame kept. An ID3v1, APE or Lyrics tag, padding or junk
// after the audio is no frame. Costs one small read near the end.
bool endsAsStated(QIODevice &device, qint64 headerStart, const HeaderFrame &stated, qint64 size)
{
    const qint64 end = headerStart + stated.bytes;
    // The counts are outside input: an average no frame can have must not size the read.
    const qint64 slack = statedEndSlackFrames * qBound<qint64>(1, stated.bytes / stated.frames, largestFrameLength);
    if (size < end - slack)
        return false;
    StreamWindow window(device, qMax(headerStart, end - slack), 2 * slack + leastPlaceChunk);
    const auto last = findFramePair(window, nullptr, slack);
    if (!last)
        return true;
    while (window.position() <= end + slack && window.ensure(headerSize)) {
        const auto frame = parseHeader(window.data());
        if (!frame || !frame->sameStream(*last) || !window.ensure(frame->length))
            break;
        window.advance(frame->length);
    }
    return window.position() <= end + slack && !framesFollow(device, window);
}

// The time of the frames from the window's position to the last whole one, each of its own samples
// over its own sample rate: a stream joined on may change the rate, version or layer. A new stream
// starts only at a frame pair of its own; whatever is no frame (damage, a tag between two songs
// joined, the tags and junk at the end) is passed over to the next frame pair, if any.
std::optional<double> countTime(StreamWindow &window, FrameHeader stream)
{
    double seconds = 0;
    qint64 samples = 0; // of the current stream, summed exactly
    bool counted = false;
    while (window.ensure(headerSize)) {
        const auto frame = parseHeader(window.data());
        if (frame && frame->sameStream(stream)) {
            if (!window.ensure(frame->length))
                break; // cut short
            samples += frame->samples;
            counted = true;
            window.advance(frame->length);
            continue;
        }
        if (!frame || !framePairAt(window, nullptr)) {
            window.advance(1);
            if (!findFramePair(window, nullptr, unbounded))
                break;
        }
        seconds += double(samples) / stream.sampleRate;
        samples = 0;
        stream = *parseHeader(window.data());
    }
    if (!counted)
        return std::nullopt;
    return seconds + double(samples) / stream.sampleRate;
}

} // namespace

std::optional<FrameHeader> parseHeader(const uchar *h)
{
    // The sync's eleven bits; a second byte of 0xFF is taken for filler, as TagLib takes it.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || h[1] == 0xFF)
        return std::nullopt;
    const int versionBits = (h[1] >> 3) & 0x03;
    const int layerBits = (h[1] >> 1) & 0x03;
    const int sampleRateIndex = (h[2] >> 2) & 0x03;
    if (versionBits == 1 || layerBits == 0 || sampleRateIndex == 3)
        return std::nullopt;
    FrameHeader header;
    header.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    header.layer = 4 - layerBits;
    header.bitrate = bitrates[header.version == 10 ? 0 : 1][header.layer - 1][h[2] >> 4];
    if (header.bitrate == 0)
        return std::nullopt;
    constexpr int mpeg1Rates[] = {44100, 48000, 32000};
    header.sampleRate = mpeg1Rates[sampleRateIndex] / (header.version == 10 ? 1 : header.version == 20 ? 2 : 4);
    const bool padded = h[2] & 0x02;
    const int bitsPerSecond = header.bitrate * 1000;
    if (header.layer == 1) {
        header.samples = 384;
        header.length = (12 * bitsPerSecond / header.sampleRate + (padded ? 1 : 0)) * 4;
    } else {
        header.samples = header.layer == 3 && header.version != 10 ? 576 : 1152;
        header.length = header.samples / 8 * bitsPerSecond / header.sampleRate + (padded ? 1 : 0);
    }
    return header;
}

bool endsAsStated(QIODevice &device, qint64 headerStart, quint32 frames, quint32 bytes)
{
    if (device.isSequential() || frames == 0 || bytes == 0)
        return true;
    return endsAsStated(device, headerStart, HeaderFrame{HeaderFrame::givesLength, frames, bytes}, device.size());
}

std::optional<AudioStart> needsCount(QIODevice &device)
{
    if (device.isSequential())
        return std::nullopt;
    StreamWindow head(device, 0, firstChunk);
    const qint64 tag = id3v2TagAt(head);
    const qint64 size = device.size();
    if (tag >= size)
        return std::nullopt;
    // A small tag ends within the first read already; past a large one (a cover) reading starts anew.
    std::optional<StreamWindow> afterTag;
    if (tag < head.available())
        head.advance(tag);
    else
        afterTag.emplace(device, tag, firstChunk);
    StreamWindow &window = afterTag ? *afterTag : head;
    const auto first = findFramePair(window, nullptr, firstFrameSearch);
    if (!first)
        return std::nullopt;
    const HeaderFrame header = headerFrameIn(QByteArrayView(window.data(), first->length));
    // A header frame that no longer describes the file (cut short, or songs joined) has its audio
    // counted whatever the rate does.
    const bool stale = header.kind == HeaderFrame::givesLength && !endsAsStated(device, window.position(), header, size);
    if (header.kind == HeaderFrame::givesLength && !stale)
        return std::nullopt;
    // The frame pair found holds the first audio frame either way.
    if (header.kind != HeaderFrame::none)
        window.advance(first->length);
    const AudioStart start{window.position(), *parseHeader(window.data())};
    if (stale)
        return start;
    if (keepsRate(window, start.frame, firstFramesSampled)
        && !rateVariesFurtherOn(device, start.position, size, start.frame))
        return std::nullopt;
    return start;
}

std::optional<double> countedLength(QIODevice &device, const AudioStart &start)
{
    StreamWindow walk(device, start.position, StreamWindow::defaultChunkSize);
    return countTime(walk, start.frame); // none for a header frame followed by a cut one
}

std::optional<double> countedLength(QIODevice &device)
{
    const auto start = needsCount(device);
    return start ? countedLength(device, *start) : std::nullopt;
}

} // namespace MpegFrameWalker
