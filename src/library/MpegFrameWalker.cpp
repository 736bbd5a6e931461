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
// The tags that may end a song (APE, Lyrics3v2, ID3v1, and an ID3v2 tag put at its end) and those
// that may start the next (ID3v2, a second one where a tool put one between the songs).
constexpr int mostTagsBetweenSongs = 6;
// An APE tag: a 32-byte header (optional) and footer, "APETAGEX" then a version, the size of the
// items and the footer, the item count and flags, little-endian; each item a value size, flags, a
// key of printable ASCII ended by a zero byte, then the value.
constexpr qint64 apeFrameSize = 32;
constexpr quint32 apeIsHeader = 1u << 29;
constexpr quint32 apeItemFlags = 0x7; // read-only and the item's type; the others are not set in an item
constexpr qint64 apeLongestKey = 255;
constexpr int mostApeItems = 256;
// A Lyrics3v2 tag: "LYRICSBEGIN", fields of a 3-letter name, a 5-digit size and the text, then the
// 6-digit size of all that and "LYRICS200".
constexpr qint64 lyricsBeginSize = 11;
constexpr qint64 lyricsFieldHeaderSize = 8;
constexpr qint64 lyricsEndSize = 15;
constexpr qint64 lyricsLongest = 999999;
constexpr int mostLyricsFields = 16;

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

// Whether `count` whole frames of the stream follow one another from the window's position.
bool runsOn(StreamWindow &window, const FrameHeader &stream, int count)
{
    for (int i = 0; i < count; ++i) {
        const auto frame = window.ensure(headerSize) ? parseHeader(window.data()) : std::nullopt;
        if (!frame || !frame->sameStream(stream) || !window.ensure(frame->length))
            return false;
        window.advance(frame->length);
    }
    return true;
}

// Whether the first audio frame's rate does not hold in a few places spread over the stream after
// the first frames: the bit rate differs there, or frames of another stream (another sample rate,
// version or layer: a part of another kind joined on) run there.
bool rateVariesFurtherOn(QIODevice &device, qint64 audioStart, qint64 size, const FrameHeader &first)
{
    for (int place = 1; place <= placesSampled; ++place) {
        StreamWindow window(device, audioStart + (size - audioStart) / (placesSampled + 1) * place,
                            qMax(leastPlaceChunk, placeFrames * first.length));
        const auto found = findFramePair(window, nullptr, placeSearch);
        if (!found)
            continue;
        if (found->sameStream(first) ? !keepsRate(window, first, framesSampledAtPlace)
                                     : runsOn(window, *found, framesSampledAtPlace))
            return true;
    }
    return false;
}

// Whether the text stands `at` bytes from the window's position.
bool holds(const StreamWindow &window, QByteArrayView text, qint64 at = 0)
{
    return window.available() >= at + text.size()
           && QByteArrayView(reinterpret_cast<const char *>(window.data()) + at, text.size()) == text;
}

// The number in the `count` decimal digits at the bytes, or -1 where any is no digit.
qint64 decimalAt(const uchar *digits, int count)
{
    qint64 value = 0;
    for (int i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

// The length of the APE tag whose items start at the window's position, with no header in front:
// its items are walked to the footer. 0 where they do not lead to one.
qint64 apeItemsAndFooter(StreamWindow &window, qint64 size)
{
    const qint64 start = window.position();
    for (int items = 0; items <= mostApeItems; ++items) {
        if (window.ensure(apeFrameSize) && holds(window, "APETAGEX"))
            return window.position() + apeFrameSize - start;
        // An item's key ends within its 256 bytes, or before the end of the file.
        window.ensure(8 + apeLongestKey + 1);
        if (items == mostApeItems || window.available() < 8 + 3)
            return 0;
        const quint32 valueSize = qFromLittleEndian<quint32>(window.data());
        if ((qFromLittleEndian<quint32>(window.data() + 4) & ~apeItemFlags) != 0)
            return 0;
        const uchar *key = window.data() + 8;
        const qint64 keyRoom = qMin(window.available() - 8, apeLongestKey + 1);
        qint64 keyLength = 0;
        while (keyLength < keyRoom && key[keyLength] >= 0x20 && key[keyLength] <= 0x7E)
            ++keyLength;
        if (keyLength < 2 || keyLength == keyRoom || key[keyLength] != 0)
            return 0;
        const qint64 next = window.position() + 8 + keyLength + 1 + qint64(valueSize);
        if (next > size)
            return 0;
        window.moveTo(next);
    }
    return 0;
}

// The length of the Lyrics3v2 tag at the window's position, walked field by field to its end,
// whose size must name the fields passed; 0 where none starts there.
qint64 lyrics3v2Tag(StreamWindow &window, qint64 size)
{
    if (!window.ensure(lyricsBeginSize) || !holds(window, "LYRICSBEGIN"))
        return 0;
    const qint64 start = window.position();
    window.advance(lyricsBeginSize);
    for (int fields = 0; fields <= mostLyricsFields; ++fields) {
        const qint64 fieldsLength = window.position() - start;
        if (fieldsLength > lyricsLongest || !window.ensure(lyricsFieldHeaderSize))
            return 0;
        if (window.ensure(lyricsEndSize) && holds(window, "LYRICS200", 6))
            return decimalAt(window.data(), 6) == fieldsLength ? fieldsLength + lyricsEndSize : 0;
        const uchar *name = window.data();
        const qint64 fieldSize = decimalAt(name + 3, 5);
        const auto isLetter = [](uchar c) { return c >= 'A' && c <= 'Z'; };
        if (fields == mostLyricsFields || !isLetter(name[0]) || !isLetter(name[1]) || !isLetter(name[2]) || fieldSize < 0)
            return 0;
        const qint64 next = window.position() + lyricsFieldHeaderSize + fieldSize;
        if (next > size)
            return 0;
        window.moveTo(next);
    }
    return 0;
}

// The length of a tag that can end a song or start one at the window's position (ID3v1, APE with
// or without its header, Lyrics3v2, ID3v2), or 0 where none starts there or it claims more than
// the file holds. Leaves the window anywhere in the tag.
qint64 songTagAt(StreamWindow &window, qint64 size)
{
    const qint64 left = size - window.position();
    window.ensure(apeFrameSize);
    qint64 length = 0;
    if (holds(window, "TAG")) {
        length = id3v1Size;
    } else if (holds(window, "ID3")) {
        length = id3v2TagAt(window);
    } else if (holds(window, "LYRICSBEGIN")) {
        length = lyrics3v2Tag(window, size);
    } else if (holds(window, "APETAGEX") && window.available() >= apeFrameSize) {
        // A header tells the size of all; a footer alone here ends a tag with no items.
        const quint32 flags = qFromLittleEndian<quint32>(window.data() + 20);
        const qint64 itemsAndFooter = qFromLittleEndian<quint32>(window.data() + 12);
        length = flags & apeIsHeader ? (itemsAndFooter >= apeFrameSize ? apeFrameSize + itemsAndFooter : 0) : apeFrameSize;
    } else {
        length = apeItemsAndFooter(window, size);
    }
    return length <= left ? length : 0;
}

// Whether MPEG frames follow at the window's position: a frame pair of any stream, straight on or
// behind the tags that end one song and start the next.
bool framesFollow(StreamWindow &window, qint64 size)
{
    for (int tags = 0; window.ensure(headerSize); ++tags) {
        if (framePairAt(window, nullptr))
            return true;
        const qint64 at = window.position();
        const qint64 tag = tags < mostTagsBetweenSongs ? songTagAt(window, size) : 0;
        if (tag == 0)
            return false;
        window.moveTo(at + tag);
    }
    return false;
}

// Whether the audio that a header frame at `headerStart` leads ends, within a few frames, where its
// byte count says. Only positive evidence keeps the header frame: whole frames of its own stream
// (the header frame's version, layer and sample rate) run from before that point up to within a
// few frames of it, and no frames follow there, straight on or behind tags. Anything else at that
// point (zeros of a download pre-allocated, a tag written onto a file cut short, junk, the end of
// the file) or frames of another stream there (parts of two sample rates joined under one right
// header frame) means the frames are counted. Costs one small read near the end, and one past
// each large tag that follows.
bool endsAsStated(QIODevice &device, qint64 headerStart, const HeaderFrame &stated, const FrameHeader &stream,
                  qint64 size)
{
    const qint64 end = headerStart + stated.bytes;
    // The counts are outside input: an average no frame can have must not size the read.
    const qint64 slack = statedEndSlackFrames * qBound<qint64>(1, stated.bytes / stated.frames, largestFrameLength);
    if (size < end - slack)
        return false;
    StreamWindow window(device, qMax(headerStart, end - 2 * slack), 3 * slack + leastPlaceChunk);
    if (!findFramePair(window, &stream, slack))
        return false;
    while (window.position() <= end + slack && window.ensure(headerSize)) {
        const auto frame = parseHeader(window.data());
        if (!frame || !frame->sameStream(stream) || !window.ensure(frame->length))
            break;
        window.advance(frame->length);
    }
    return window.position() >= end - slack && window.position() <= end + slack && !framesFollow(window, size);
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
    // The header frame's own header tells its stream; where none starts there, the caller's
    // place is wrong and the full decision finds the header frame itself.
    if (headerStart < 0 || headerStart > device.size() - headerSize)
        return false;
    StreamWindow head(device, headerStart, headerSize);
    const auto stream = head.ensure(headerSize) ? parseHeader(head.data()) : std::nullopt;
    return stream
           && endsAsStated(device, headerStart, HeaderFrame{HeaderFrame::givesLength, frames, bytes}, *stream,
                           device.size());
}

std::optional<AudioStart> needsCount(QIODevice &device)
{
    if (device.isSequential())
        return std::nullopt;
    StreamWindow window(device, 0, firstChunk);
    const qint64 tag = id3v2TagAt(window);
    const qint64 size = device.size();
    if (tag >= size)
        return std::nullopt;
    // A small tag ends within the first read already; past a large one (a cover) reading starts anew.
    window.moveTo(tag);
    const auto first = findFramePair(window, nullptr, firstFrameSearch);
    if (!first)
        return std::nullopt;
    const HeaderFrame header = headerFrameIn(QByteArrayView(window.data(), first->length));
    // A header frame that no longer describes the file (cut short, or songs joined) has its audio
    // counted whatever the rate does.
    const bool stale =
        header.kind == HeaderFrame::givesLength && !endsAsStated(device, window.position(), header, *first, size);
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
