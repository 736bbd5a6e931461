#include "PngPixelData.h"

#include <QByteArrayView>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace PngPixelData {

namespace {

constexpr qsizetype signatureBytes = 8, lengthBytes = 4, typeBytes = 4, crcBytes = 4;
constexpr qsizetype framingBytes = lengthBytes + typeBytes + crcBytes;

struct Chunk
{
    QByteArrayView whole;
    QByteArrayView type;
    QByteArrayView body;
};

// The chunk at `at`; none where its framing or its body would run past the end of the bytes.
std::optional<Chunk> chunkAt(const QByteArray &png, qsizetype at)
{
    if (png.size() - at < framingBytes)
        return std::nullopt;
    const qint64 length = qFromBigEndian<quint32>(png.constData() + at);
    if (length > png.size() - at - framingBytes)
        return std::nullopt;
    const QByteArrayView whole(png.constData() + at, framingBytes + length);
    return Chunk{whole, whole.sliced(lengthBytes, typeBytes), whole.sliced(lengthBytes + typeBytes, length)};
}

QByteArray chunkOf(QByteArrayView type, QByteArrayView body)
{
    QByteArray chunk(lengthBytes, '\0');
    qToBigEndian(quint32(body.size()), chunk.data());
    chunk.append(type).append(body);
    // The checksum covers the type and the body.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(chunk.constData() + lengthBytes),
                            uInt(chunk.size() - lengthBytes));
    chunk.append(crcBytes, '\0');
    qToBigEndian(quint32(crc), chunk.data() + chunk.size() - crcBytes);
    return chunk;
}

struct Header
{
    qint64 width;
    qint64 height;
    int bitDepth;
    int colourType;
    bool interlaced;
};

std::optional<Header> headerOf(const Chunk &chunk)
{
    if (chunk.type != "IHDR" || chunk.body.size() != 13)
        return std::nullopt;
    const char *body = chunk.body.data();
    return Header{qFromBigEndian<quint32>(body), qFromBigEndian<quint32>(body + 4), quint8(body[8]), quint8(body[9]),
                  body[12] != 0};
}

// The bytes of the rows once inflated, as libpng counts them: each row a filter byte and its packed
// samples, in each of the seven interlaced passes that holds pixels.
std::optional<qint64> rowBytes(const Header &header)
{
    // libpng refuses a side past a million pixels (its default user limits, which Qt's reader keeps).
    constexpr qint64 maxSide = 1'000'000;
    if (header.width > maxSide || header.height > maxSide)
        return std::nullopt;
    // Channels by colour type: grey, none, RGB, palette, grey and alpha, none, RGB and alpha.
    static constexpr std::array<int, 7> channelsOf{1, 0, 3, 1, 2, 0, 4};
    const int channels = header.colourType < int(channelsOf.size()) ? channelsOf[size_t(header.colourType)] : 0;
    if (channels == 0)
        return std::nullopt;
    const qint64 bitsPerPixel = qint64(channels) * header.bitDepth;
    const auto rows = [bitsPerPixel](qint64 width, qint64 height) {
        return width > 0 && height > 0 ? height * (1 + (width * bitsPerPixel + 7) / 8) : 0;
    };
    if (!header.interlaced)
        return rows(header.width, header.height);
    // Adam7: where each pass starts, and its step, across and down.
    static constexpr std::array<int, 7> xStart{0, 4, 0, 2, 0, 1, 0}, xStep{8, 8, 4, 4, 2, 2, 1},
                                        yStart{0, 0, 4, 0, 2, 0, 1}, yStep{8, 8, 8, 4, 4, 2, 2};
    qint64 total = 0;
    for (size_t pass = 0; pass < xStart.size(); ++pass)
        total += rows((header.width + xStep[pass] - 1 - xStart[pass]) / xStep[pass],
                      (header.height + yStep[pass] - 1 - yStart[pass]) / yStep[pass]);
    return total;
}

// Inflates the image data, the bodies of its chunks as one stream, as libpng does for Qt's reader
// (with the largest window), handing `take` the first `rows` bytes, and tells whether the stream
// makes more past them: at most one byte more is made. A stream that ends, fails or is cut short,
// before the rows are whole or after, does not.
bool inflateRows(const std::vector<QByteArrayView> &data, qint64 rows, const std::function<void(QByteArrayView)> &take)
{
    z_stream stream{};
    if (inflateInit2(&stream, MAX_WBITS) != Z_OK)
        return false;
    size_t next = 0;
    qint64 made = 0;
    bool runsOn = false;
    for (;;) {
        while (stream.avail_in == 0 && next < data.size()) {
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data[next].data()));
            stream.avail_in = uInt(data[next].size());
            ++next;
        }
        char piece[64 * 1024];
        const qint64 wanted = made < rows ? std::min<qint64>(sizeof piece, rows - made) : 1;
        stream.next_out = reinterpret_cast<Bytef *>(piece);
        stream.avail_out = uInt(wanted);
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qint64 got = wanted - stream.avail_out;
        if (made == rows && got > 0) {
            runsOn = true;
            break;
        }
        made += got;
        if (got > 0)
            take(QByteArrayView(piece, got));
        if (status != Z_OK)
            break;
    }
    inflateEnd(&stream);
    return runsOn;
}

// The rows compressed as one stream, in image data chunks.
QByteArray compressedRows(const std::vector<QByteArrayView> &data, qint64 rows)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return {};
    QByteArray compressed;
    const auto put = [&stream, &compressed](QByteArrayView bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        stream.avail_in = uInt(bytes.size());
        int status = Z_OK;
        do {
            char out[64 * 1024];
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            status = deflate(&stream, flush);
            compressed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status == Z_OK));
    };
    inflateRows(data, rows, [&put](QByteArrayView piece) { put(piece, Z_NO_FLUSH); });
    put({}, Z_FINISH);
    deflateEnd(&stream);
    // libpng reads image data some kilobytes at a time, whatever the chunks' size.
    constexpr qsizetype chunkBytes = 1024 * 1024;
    QByteArray chunks;
    for (qsizetype at = 0; at < compressed.size(); at += chunkBytes)
        chunks.append(chunkOf("IDAT", compressed.mid(at, chunkBytes)));
    return chunks;
}

} // namespace

// Qt's reader inflates every compressed text chunk and ICC profile, before the image data and after
// it, up to 8 MB each: 200 of them in 1.5 MB held the scan for seconds. libpng warns of each PLTE
// past the image data, which Qt prints, a line each, as it would of each tRNS it passes over. And the
// colours under a transparency are what a stored cover shows, as the transcoder reads them, while Qt's
// reader blackens a grey level marked transparent and reads a 16-bit RGB picture with one at the
// wrong width: so no tRNS is kept either. A chunk that runs past the end is left out with all after
// it: Qt's reader fails at the end of the bytes as it would have at that chunk, where libpng would
// first have allocated all its length claims, up to 2 GB.
QByteArray pixelChunks(const QByteArray &png)
{
    QByteArray kept = png.first(signatureBytes);
    bool pastPixels = false;
    qsizetype at = signatureBytes;
    while (const std::optional<Chunk> chunk = chunkAt(png, at)) {
        // Bit 5 of the first letter marks an ancillary chunk.
        const bool critical = (chunk->type[0] & 0x20) == 0;
        if (critical && !(pastPixels && chunk->type == "PLTE"))
            kept.append(chunk->whole);
        if (chunk->type == "IEND")
            break;
        pastPixels |= chunk->type == "IDAT";
        at += chunk->whole.size();
    }
    return kept;
}

// Once the last row is read, libpng inflates the rest of the stream to find its end, however far it
// runs: a tag's few megabytes hold gigabytes of zeros, seconds of the scan. The rows are inflated
// once here to see whether more follows them, and only then again, to compress them anew. What
// follows the image data stays as it was.
std::optional<QByteArray> endedAtRows(const QByteArray &png)
{
    const std::optional<Chunk> first = chunkAt(png, signatureBytes);
    const std::optional<Header> header = first ? headerOf(*first) : std::nullopt;
    const std::optional<qint64> rows = header ? rowBytes(*header) : std::nullopt;
    if (!rows)
        return std::nullopt;
    // The image data is one run of chunks: libpng stops at the first chunk of another type.
    std::vector<QByteArrayView> data;
    qsizetype dataStart = -1, at = signatureBytes;
    while (const std::optional<Chunk> chunk = chunkAt(png, at)) {
        if (chunk->type == "IDAT") {
            dataStart = dataStart < 0 ? at : dataStart;
            data.push_back(chunk->body);
        } else if (dataStart >= 0) {
            break;
        }
        at += chunk->whole.size();
    }
    if (data.empty() || !inflateRows(data, *rows, [](QByteArrayView) {}))
        return std::nullopt;
    return png.first(dataStart) + compressedRows(data, *rows) + png.sliced(at);
}

} // namespace PngPixelData
