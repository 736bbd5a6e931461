#include "CoverTranscoder.h"

#include "FirstFrame.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace {

enum class Kind { jpeg, png, frame };

struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf *jump;
};

[[noreturn]] void jpegFail(j_common_ptr info)
{
    std::longjmp(*reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// A damaged picture is worth no console line of libjpeg's own.
void jpegQuiet(j_common_ptr) {}

// libjpeg's errors as jumps to `jump`, its warnings silent.
jpeg_error_mgr *jumpingErrors(JpegErrors &errors, std::jmp_buf &jump)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.output_message = jpegQuiet;
    errors.jump = &jump;
    return &errors.manager;
}

// Counts the scans of a JPEG as libjpeg reads them. libjpeg calls the monitor between the steps of
// its input, so a scan past the bound is refused once its header is read, before any of it decodes.
struct ScanLimit
{
    jpeg_progress_mgr manager; // first: libjpeg hands the callback the decoder, whose progress it is
    bool exceeded;
};

void countScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= CoverTranscoder::maxScans)
        return;
    reinterpret_cast<ScanLimit *>(info->progress)->exceeded = true;
    ERREXIT(info, JERR_BAD_PROGRESSION);
}

struct PngInput
{
    const unsigned char *data;
    size_t size;
    size_t offset;
    png_uint_32 rows;   // the picture's, once they are to be read
    size_t pastRows;    // what was read after the last of them
    bool rowsEnded;     // the rest was refused
};

// Once the last row is read, libpng inflates the rest of the compressed stream to find its end,
// however far it runs: a tag's few megabytes hold gigabytes of zeros, seconds of the scan. The end
// of a sound stream and its checksum, and the chunks' framing around them, take some bytes; what
// goes past this is refused, and the rows, which are whole by then, stand. libpng reads image data
// a kilobyte at a time, rather than its default eight, so what it holds unread when the rows end
// inflates to a megabyte at most.
constexpr size_t pastRowsAllowance = 256;
constexpr size_t imageDataReadBytes = 1024;

void pngRead(png_structp png, png_bytep out, size_t length)
{
    auto *input = static_cast<PngInput *>(png_get_io_ptr(png));
    if (input->rows > 0 && png_get_current_row_number(png) >= input->rows) {
        input->pastRows += length;
        if (input->pastRows > pastRowsAllowance) {
            input->rowsEnded = true;
            png_error(png, "past the rows");
        }
    }
    if (length > input->size - input->offset)
        png_error(png, "truncated");
    std::memcpy(out, input->data + input->offset, length);
    input->offset += length;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp)
{
    std::longjmp(*static_cast<std::jmp_buf *>(png_get_error_ptr(png)), 1);
}

void pngQuiet(png_structp, png_const_charp) {}

// The writer's output: a QByteArray that toJpeg() owns, grown here as libjpeg fills it. libjpeg's
// own memory destination frees and replaces its buffer as it grows and tells the new one only at
// the end, so a damaged picture that failed after that freed the old buffer twice.
struct JpegOutput
{
    jpeg_destination_mgr manager; // first: libjpeg hands the callbacks a pointer to it
    QByteArray *bytes;
};

// As in libjpeg's own memory destination: a small cover fits at once, a 6000 x 6000 one doubles it
// a dozen times.
constexpr qsizetype firstOutputBytes = 4096;

JpegOutput &outputOf(j_compress_ptr info)
{
    return *reinterpret_cast<JpegOutput *>(info->dest);
}

// Gives libjpeg `bytes` from `offset` on to fill; false when the memory cannot be had.
bool offerOutput(j_compress_ptr info, qsizetype offset, qsizetype size)
{
    QByteArray &bytes = *outputOf(info).bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc &) {
        return false;
    }
    info->dest->next_output_byte = reinterpret_cast<JOCTET *>(bytes.data()) + offset;
    info->dest->free_in_buffer = size_t(size - offset);
    return true;
}

void startOutput(j_compress_ptr info)
{
    if (!offerOutput(info, 0, firstOutputBytes))
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
}

// Called when the whole buffer is full: it doubles, up to the bound, past which libjpeg fails.
boolean growOutput(j_compress_ptr info)
{
    const qsizetype full = outputOf(info).bytes->size();
    const qsizetype grown = std::min(full * 2, CoverTranscoder::maxJpegBytes);
    if (grown <= full || !offerOutput(info, full, grown))
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
    return TRUE;
}

void finishOutput(j_compress_ptr info)
{
    outputOf(info).bytes->resize(outputOf(info).bytes->size() - qsizetype(info->dest->free_in_buffer));
}

// Everything libjpeg and libpng may jump out of lives in this plain struct, which run() fills and
// toJpeg() tears down: a jump leaves no C++ object half-destroyed, and no local is read after one.
struct Transcode
{
    std::jmp_buf jump;
    Kind kind;
    bool tooCostly;
    JpegErrors sourceErrors;
    ScanLimit scanLimit;
    jpeg_decompress_struct source;
    bool sourceMade;
    png_structp png;
    png_infop pngInfo;
    PngInput pngInput;
    const FirstFrame::Frame *frame; // a GIF's or WebP's, decoded before the run
    JpegErrors writerErrors;
    jpeg_compress_struct writer;
    bool writerMade;
    JpegOutput output;
    JDIMENSION width;
    JDIMENSION height;
    int components;
    JSAMPARRAY row;
};

// What a progressive picture holds while it decodes: the coefficients of all its blocks.
qint64 coefficientBytes(const jpeg_decompress_struct &source)
{
    qint64 bytes = 0;
    for (int i = 0; i < source.num_components; ++i) {
        const jpeg_component_info &component = source.comp_info[i];
        bytes += qint64(component.width_in_blocks) * component.height_in_blocks * DCTSIZE2 * qint64(sizeof(JCOEF));
    }
    return bytes;
}

bool outOfMemory(const JpegErrors &errors)
{
    return errors.manager.msg_code == JERR_OUT_OF_MEMORY || errors.manager.msg_code == JERR_NO_BACKING_STORE;
}

bool startJpegSource(Transcode &t, const unsigned char *data, size_t size)
{
    t.source.err = jumpingErrors(t.sourceErrors, t.jump);
    jpeg_create_decompress(&t.source);
    t.sourceMade = true;
    // A backstop for what the check below does not foresee: past it libjpeg fails rather than
    // allocates.
    t.source.mem->max_memory_to_use = long(CoverTranscoder::maxDecodeBytes);
    t.scanLimit.manager.progress_monitor = countScans;
    t.source.progress = &t.scanLimit.manager;
    jpeg_mem_src(&t.source, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&t.source, TRUE) != JPEG_HEADER_OK)
        return false;
    // Before anything is handed on, to Qt's reader included, which would pay the same.
    if (qint64(t.source.image_width) * t.source.image_height > CoverTranscoder::maxPixels
        || (jpeg_has_multiple_scans(&t.source) && coefficientBytes(t.source) > CoverTranscoder::maxDecodeBytes)) {
        t.tooCostly = true;
        return false;
    }
    switch (t.source.jpeg_color_space) {
    case JCS_GRAYSCALE:
        t.source.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        t.source.out_color_space = JCS_RGB;
        break;
    default:
        // CMYK and YCCK need Adobe's inversion rules: Qt's reader knows them. A picture of several
        // scans is read through here first, so that Qt is never handed one past the scan bound.
        if (jpeg_has_multiple_scans(&t.source))
            jpeg_start_decompress(&t.source);
        return false;
    }
    jpeg_start_decompress(&t.source);
    t.width = t.source.output_width;
    t.height = t.source.output_height;
    t.components = t.source.output_components;
    return true;
}

bool startPngSource(Transcode &t, const unsigned char *data, size_t size)
{
    t.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &t.jump, pngFail, pngQuiet);
    if (!t.png)
        return false;
    t.pngInfo = png_create_info_struct(t.png);
    if (!t.pngInfo)
        return false;
    t.pngInput = {data, size, 0, 0, 0, false};
    png_set_read_fn(t.png, &t.pngInput, pngRead);
    png_set_compression_buffer_size(t.png, imageDataReadBytes);
    // Of the chunks before the image data, only those that make the pixels are read (IHDR, PLTE and
    // tRNS); the rest are passed over unread but for their checksums. libpng would inflate every
    // compressed text chunk and ICC profile, up to 8 MB each, whatever the file's size (200 text
    // chunks in 1.5 MB held the scan for seconds), and allocate what a text chunk's length claims,
    // up to 2 GB, before reading it. The chunks after the image data are never reached.
    png_set_keep_unknown_chunks(t.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(t.png, t.pngInfo);
    t.width = png_get_image_width(t.png, t.pngInfo);
    t.height = png_get_image_height(t.png, t.pngInfo);
    if (qint64(t.width) * t.height > CoverTranscoder::maxPixels) {
        t.tooCostly = true;
        return false;
    }
    // Interlaced rows arrive in passes over the whole picture, which would have to be held.
    if (png_get_interlace_type(t.png, t.pngInfo) != PNG_INTERLACE_NONE)
        return false;
    // Eight bits of grey or RGB, whatever the file holds: a palette expands to its colours, and
    // the alpha channel goes, leaving the colours stored under it, as Qt's JPEG writer does.
    png_set_expand(t.png);
    png_set_scale_16(t.png);
    png_set_strip_alpha(t.png);
    png_read_update_info(t.png, t.pngInfo);
    t.components = png_get_channels(t.png, t.pngInfo);
    t.pngInput.rows = t.height;
    return t.components == 1 || t.components == 3;
}

// Reads the next row of a PNG into the row buffer. Its errors land here rather than in run(): the
// refusal of what runs past the last row comes once that row is whole.
bool readPngRow(Transcode &t)
{
    std::jmp_buf rowJump;
    png_set_error_fn(t.png, &rowJump, pngFail, pngQuiet);
    if (setjmp(rowJump)) {
        png_set_error_fn(t.png, &t.jump, pngFail, pngQuiet);
        return t.pngInput.rowsEnded;
    }
    png_read_row(t.png, t.row[0], nullptr);
    png_set_error_fn(t.png, &t.jump, pngFail, pngQuiet);
    return true;
}

bool run(Transcode &t, const unsigned char *data, size_t size, int quality)
{
    if (setjmp(t.jump)) {
        // The decoder wanted more than max_memory_to_use or maxScans, or the output more than
        // maxJpegBytes.
        t.tooCostly = t.tooCostly || t.scanLimit.exceeded || outOfMemory(t.sourceErrors) || outOfMemory(t.writerErrors);
        return false;
    }
    // The start marker alone, as libjpeg and Qt's reader take it: both skip stray bytes up to the
    // next marker, so anything Qt would decode as a JPEG is bounded here first.
    static const unsigned char jpegMagic[] = {0xFF, 0xD8};
    static const unsigned char pngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (t.frame) {
        t.kind = Kind::frame;
        t.width = JDIMENSION(t.frame->canvasWidth);
        t.height = JDIMENSION(t.frame->canvasHeight);
        t.components = 3;
    } else if (size >= sizeof jpegMagic && std::memcmp(data, jpegMagic, sizeof jpegMagic) == 0) {
        t.kind = Kind::jpeg;
        if (!startJpegSource(t, data, size))
            return false;
    } else if (size >= sizeof pngMagic && std::memcmp(data, pngMagic, sizeof pngMagic) == 0) {
        t.kind = Kind::png;
        if (!startPngSource(t, data, size))
            return false;
    } else {
        return false;
    }
    if (t.width == 0 || t.height == 0 || t.width > JPEG_MAX_DIMENSION || t.height > JPEG_MAX_DIMENSION)
        return false;

    t.writer.err = jumpingErrors(t.writerErrors, t.jump);
    jpeg_create_compress(&t.writer);
    t.writerMade = true;
    t.output.manager.init_destination = startOutput;
    t.output.manager.empty_output_buffer = growOutput;
    t.output.manager.term_destination = finishOutput;
    t.writer.dest = &t.output.manager;
    t.writer.image_width = t.width;
    t.writer.image_height = t.height;
    t.writer.input_components = t.components;
    t.writer.in_color_space = t.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The settings of Qt's JPEG writer: libjpeg's defaults at the quality asked for.
    jpeg_set_defaults(&t.writer);
    jpeg_set_quality(&t.writer, quality, TRUE);
    jpeg_start_compress(&t.writer, TRUE);

    t.row = (*t.writer.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&t.writer), JPOOL_IMAGE,
                                          t.width * JDIMENSION(t.components), 1);
    while (t.writer.next_scanline < t.height) {
        if (t.kind == Kind::jpeg) {
            // A picture cut short reads on as grey, as it does in Qt's reader.
            if (jpeg_read_scanlines(&t.source, t.row, 1) != 1)
                return false;
        } else if (t.kind == Kind::frame) {
            t.frame->canvasRow(int(t.writer.next_scanline), t.row[0]);
        } else if (!readPngRow(t)) {
            return false;
        }
        jpeg_write_scanlines(&t.writer, t.row, 1);
    }
    jpeg_finish_compress(&t.writer);
    return true;
}

} // namespace

namespace CoverTranscoder {

Result toJpeg(QByteArrayView picture, int quality)
{
    // A GIF's or WebP's first frame is decoded whole, within the bounds, before the writer starts.
    FirstFrame::Result frame = FirstFrame::decode(picture);
    if (frame.outcome == FirstFrame::Outcome::tooCostly)
        return {Outcome::tooCostly, {}};
    if (frame.outcome == FirstFrame::Outcome::damaged)
        return {Outcome::unhandled, {}};
    // Outside the struct the jumps leave, and freed on every way out.
    QByteArray jpeg;
    Transcode t{};
    t.frame = frame.outcome == FirstFrame::Outcome::decoded ? &frame.frame : nullptr;
    t.output.bytes = &jpeg;
    const bool transcoded = run(t, reinterpret_cast<const unsigned char *>(picture.data()), size_t(picture.size()),
                                quality);
    if (t.writerMade)
        jpeg_destroy_compress(&t.writer);
    if (t.sourceMade)
        jpeg_destroy_decompress(&t.source);
    if (t.png)
        png_destroy_read_struct(&t.png, t.pngInfo ? &t.pngInfo : nullptr, nullptr);
    if (transcoded && !jpeg.isEmpty())
        return {Outcome::transcoded, std::move(jpeg)};
    return {t.tooCostly ? Outcome::tooCostly : Outcome::unhandled, {}};
}

} // namespace CoverTranscoder
