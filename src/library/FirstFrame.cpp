#include "FirstFrame.h"

#include "CoverTranscoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace FirstFrame {

namespace {

quint16 littleEndian16(const unsigned char *bytes)
{
    return quint16(bytes[0] | (bytes[1] << 8));
}

bool withinPixels(qint64 width, qint64 height)
{
    return width * height <= CoverTranscoder::maxPixels;
}

// The frame's buffer, `size` bytes of `fill`; false when the memory cannot be had.
bool allocate(QByteArray &pixels, qint64 size, char fill)
{
    try {
        pixels = QByteArray(qsizetype(size), fill);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// ---- GIF ----

// The LZW codes of a GIF frame, read across the data sub-blocks that carry them.
class CodeReader
{
public:
    CodeReader(const unsigned char *data, size_t size, size_t offset)
        : m_data(data), m_size(size), m_offset(offset) {}

    // The next code of `bits` bits; false where the data ends, by its terminator or cut short.
    bool next(int bits, int &code)
    {
        while (m_bitCount < bits) {
            if (m_blockLeft == 0) {
                if (m_offset >= m_size || m_data[m_offset] == 0)
                    return false;
                m_blockLeft = m_data[m_offset++];
            }
            if (m_offset >= m_size)
                return false;
            m_bits |= quint32(m_data[m_offset++]) << m_bitCount;
            m_bitCount += 8;
            --m_blockLeft;
        }
        code = int(m_bits & ((1u << bits) - 1));
        m_bits >>= bits;
        m_bitCount -= bits;
        return true;
    }

private:
    const unsigned char *m_data;
    size_t m_size;
    size_t m_offset;
    size_t m_blockLeft = 0;
    quint32 m_bits = 0;
    int m_bitCount = 0;
};

// Where the frame's pixels land on the canvas, in the order the data gives them: row after row, or
// in the four passes of an interlaced frame.
class PixelPlacer
{
public:
    PixelPlacer(Frame &frame, int frameLeft, int frameTop, int frameWidth, int frameHeight, bool interlaced)
        : m_frame(frame), m_left(frameLeft), m_top(frameTop), m_width(frameWidth), m_height(frameHeight),
          m_interlaced(interlaced) {}

    bool done() const { return m_row >= m_height; }
    bool placedAny() const { return m_placedAny; }

    void place(unsigned char index)
    {
        const int x = m_left + m_column - m_frame.left;
        const int y = m_top + m_row - m_frame.top;
        if (x >= 0 && x < m_frame.width && y >= 0 && y < m_frame.height)
            m_frame.pixels[qsizetype(y) * m_frame.width + x] = char(index);
        m_placedAny = true;
        if (++m_column < m_width)
            return;
        m_column = 0;
        if (!m_interlaced) {
            ++m_row;
            return;
        }
        static constexpr int passStart[] = {0, 4, 2, 1};
        static constexpr int passStep[] = {8, 8, 4, 2};
        m_row += passStep[m_pass];
        while (m_row >= m_height && m_pass < 3)
            m_row = passStart[++m_pass];
    }

private:
    Frame &m_frame;
    int m_left, m_top, m_width, m_height;
    bool m_interlaced;
    int m_column = 0;
    int m_row = 0;
    int m_pass = 0;
    bool m_placedAny = false;
};

constexpr int maxCodes = 4096;

// Spells out the frame's codes until its pixels are all placed, its data ends or a code makes no
// sense: the work is bounded by the frame's pixels and the data's bytes, whatever either claims.
void decodeLzw(CodeReader &codes, int minimumCodeSize, PixelPlacer &placer)
{
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    unsigned char firstOfPrevious = 0;
    std::array<quint16, maxCodes> prefix{};
    std::array<unsigned char, maxCodes> suffix{};
    std::array<unsigned char, maxCodes + 1> string{};
    int code = 0;
    while (!placer.done() && codes.next(codeSize, code)) {
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            return;
        if (previous < 0) {
            if (code > clear)
                return;
            placer.place(static_cast<unsigned char>(code));
            previous = code;
            firstOfPrevious = static_cast<unsigned char>(code);
            continue;
        }
        if (code > next || (code == next && next == maxCodes))
            return;
        // The code's string, last byte first; a code not yet in the table is the previous string
        // and its own first byte.
        int length = 0;
        int walk = code;
        if (code == next) {
            string[length++] = firstOfPrevious;
            walk = previous;
        }
        while (walk > clear) {
            string[length++] = suffix[walk];
            walk = prefix[walk];
        }
        const auto first = static_cast<unsigned char>(walk);
        string[length++] = first;
        if (next < maxCodes) {
            prefix[next] = quint16(previous);
            suffix[next] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
        firstOfPrevious = first;
        while (length > 0 && !placer.done())
            placer.place(string[--length]);
    }
}

Result decodeGif(const unsigned char *data, size_t size)
{
    Result result;
    result.outcome = Outcome::damaged;
    if (size < 13)
        return result;
    Frame &frame = result.frame;
    frame.canvasWidth = littleEndian16(data + 6);
    frame.canvasHeight = littleEndian16(data + 8);
    if (frame.canvasWidth == 0 || frame.canvasHeight == 0)
        return result;
    if (!withinPixels(frame.canvasWidth, frame.canvasHeight)) {
        result.outcome = Outcome::tooCostly;
        return result;
    }
    const unsigned char screenFlags = data[10];
    const unsigned char backgroundIndex = data[11];
    size_t offset = 13;
    std::array<unsigned char, 256 * 3> globalPalette{};
    const bool hasGlobalPalette = screenFlags & 0x80;
    if (hasGlobalPalette) {
        const size_t bytes = size_t(3) << ((screenFlags & 7) + 1);
        if (size - offset < bytes)
            return result;
        std::memcpy(globalPalette.data(), data + offset, bytes);
        offset += bytes;
        std::copy_n(globalPalette.begin() + backgroundIndex * 3, 3, frame.background.begin());
    }

    // Extensions (comments, animation control, application data) are passed over up to the first
    // image; a file that ends or holds anything else first has no picture.
    while (offset < size && data[offset] == 0x21) {
        offset += 2;
        while (offset < size && data[offset] != 0)
            offset += size_t(data[offset]) + 1;
        ++offset;
    }
    if (offset + 10 > size || data[offset] != 0x2C)
        return result;
    const int frameLeft = littleEndian16(data + offset + 1);
    const int frameTop = littleEndian16(data + offset + 3);
    const int frameWidth = littleEndian16(data + offset + 5);
    const int frameHeight = littleEndian16(data + offset + 7);
    const unsigned char imageFlags = data[offset + 9];
    offset += 10;
    if (frameWidth == 0 || frameHeight == 0)
        return result;
    // The data may spell out as many pixels as the frame claims, wherever it lies.
    if (!withinPixels(frameWidth, frameHeight)) {
        result.outcome = Outcome::tooCostly;
        return result;
    }
    if (imageFlags & 0x80) {
        const size_t bytes = size_t(3) << ((imageFlags & 7) + 1);
        if (size - offset < bytes)
            return result;
        std::memcpy(frame.palette.data(), data + offset, bytes);
        offset += bytes;
    } else if (hasGlobalPalette) {
        frame.palette = globalPalette;
    } else {
        return result;
    }
    if (offset >= size)
        return result;
    const int minimumCodeSize = data[offset++];
    if (minimumCodeSize < 1 || minimumCodeSize > 8)
        return result;

    // The frame's part of the canvas; what lies outside is read and dropped.
    frame.left = std::min(frameLeft, frame.canvasWidth);
    frame.top = std::min(frameTop, frame.canvasHeight);
    frame.width = std::min(frameLeft + frameWidth, frame.canvasWidth) - frame.left;
    frame.height = std::min(frameTop + frameHeight, frame.canvasHeight) - frame.top;
    frame.indexed = true;
    // Pixels the data does not reach (a file cut short) show the background entry.
    if (!allocate(frame.pixels, qint64(frame.width) * frame.height, char(backgroundIndex)))
        return result;
    CodeReader codes(data, size, offset);
    PixelPlacer placer(frame, frameLeft, frameTop, frameWidth, frameHeight, imageFlags & 0x40);
    decodeLzw(codes, minimumCodeSize, placer);
    if (placer.placedAny())
        result.outcome = Outcome::decoded;
    return result;
}

// ---- WebP ----

// What libwebp holds per pixel while it decodes a frame into the RGB buffer given it (3 bytes): a
// lossless frame, or the alpha plane of a lossy one, is decoded whole first, up to 4 bytes a pixel
// of its own and one more for the alpha plane.
qint64 webpDecodeBytes(const WebPBitstreamFeatures &features)
{
    const qint64 pixels = qint64(features.width) * features.height;
    const bool lossyOpaque = features.format == 1 && !features.has_alpha;
    return pixels * (lossyOpaque ? 3 : 8);
}

// The frame's bitstream decoded into `frame`, whose place on the canvas is set.
Outcome decodeWebpFrame(const uint8_t *data, size_t size, Frame &frame)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || features.has_animation
        || features.width != frame.width || features.height != frame.height)
        return Outcome::damaged;
    if (!withinPixels(features.width, features.height) || webpDecodeBytes(features) > CoverTranscoder::maxDecodeBytes)
        return Outcome::tooCostly;
    const qint64 stride = qint64(frame.width) * 3;
    if (!allocate(frame.pixels, stride * frame.height, 0))
        return Outcome::damaged;
    if (!WebPDecodeRGBInto(data, size, reinterpret_cast<uint8_t *>(frame.pixels.data()), size_t(frame.pixels.size()),
                           int(stride)))
        return Outcome::damaged;
    return Outcome::decoded;
}

Result decodeWebp(const uint8_t *data, size_t size)
{
    Result result;
    result.outcome = Outcome::damaged;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || features.width <= 0 || features.height <= 0)
        return result;
    Frame &frame = result.frame;
    frame.canvasWidth = features.width;
    frame.canvasHeight = features.height;
    if (!withinPixels(frame.canvasWidth, frame.canvasHeight)) {
        result.outcome = Outcome::tooCostly;
        return result;
    }
    if (!features.has_animation) {
        frame.width = frame.canvasWidth;
        frame.height = frame.canvasHeight;
        result.outcome = decodeWebpFrame(data, size, frame);
        return result;
    }
    // The demuxer indexes the chunks without copying them; the first frame is all that decodes.
    const WebPData whole{data, size};
    WebPDemuxer *demuxer = WebPDemux(&whole);
    if (!demuxer)
        return result;
    WebPIterator iterator;
    if (WebPDemuxGetFrame(demuxer, 1, &iterator)) {
        // Stored as blue, green, red, alpha.
        const quint32 background = WebPDemuxGetI(demuxer, WEBP_FF_BACKGROUND_COLOR);
        frame.background = {static_cast<unsigned char>(background >> 16), static_cast<unsigned char>(background >> 8),
                            static_cast<unsigned char>(background)};
        frame.left = std::min(iterator.x_offset, frame.canvasWidth);
        frame.top = std::min(iterator.y_offset, frame.canvasHeight);
        frame.width = iterator.width;
        frame.height = iterator.height;
        // The demuxer keeps every frame within the canvas.
        if (frame.left + frame.width <= frame.canvasWidth && frame.top + frame.height <= frame.canvasHeight)
            result.outcome = decodeWebpFrame(iterator.fragment.bytes, iterator.fragment.size, frame);
        WebPDemuxReleaseIterator(&iterator);
    }
    WebPDemuxDelete(demuxer);
    return result;
}

bool isGif(QByteArrayView picture)
{
    return picture.startsWith(QByteArrayView("GIF87a")) || picture.startsWith(QByteArrayView("GIF89a"));
}

bool isWebp(QByteArrayView picture)
{
    return picture.size() >= 12 && picture.startsWith(QByteArrayView("RIFF"))
        && picture.sliced(8, 4) == QByteArrayView("WEBP");
}

} // namespace

void Frame::canvasRow(int y, unsigned char *rgb) const
{
    for (int x = 0; x < canvasWidth; ++x)
        std::memcpy(rgb + qsizetype(x) * 3, background.data(), 3);
    if (y < top || y >= top + height)
        return;
    const auto *row = reinterpret_cast<const unsigned char *>(pixels.constData())
        + qsizetype(y - top) * width * (indexed ? 1 : 3);
    unsigned char *out = rgb + qsizetype(left) * 3;
    if (!indexed) {
        std::memcpy(out, row, size_t(width) * 3);
        return;
    }
    for (int x = 0; x < width; ++x)
        std::memcpy(out + qsizetype(x) * 3, palette.data() + row[x] * 3, 3);
}

Result decode(QByteArrayView picture)
{
    const auto *data = reinterpret_cast<const unsigned char *>(picture.data());
    if (isGif(picture))
        return decodeGif(data, size_t(picture.size()));
    if (isWebp(picture))
        return decodeWebp(data, size_t(picture.size()));
    return {};
}

} // namespace FirstFrame
