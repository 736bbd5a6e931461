#include "CoverTranscoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

namespace {

enum class Kind { jpeg, png };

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

struct PngInput
{
    const unsigned char *data;
    size_t size;
    size_t offset;
};

void pngRead(png_structp png, png_bytep out, size_t length)
{
    auto *input = static_cast<PngInput *>(png_get_io_ptr(png));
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

// Everything libjpeg and libpng may jump out of lives in this plain struct, which run() fills and
// toJpeg() tears down: a jump leaves no C++ object half-destroyed, and no local is read after one.
struct Transcode
{
    std::jmp_buf jump;
    Kind kind;
    JpegErrors sourceErrors;
    jpeg_decompress_struct source;
    bool sourceMade;
    png_structp png;
    png_infop pngInfo;
    PngInput pngInput;
    JpegErrors writerErrors;
    jpeg_compress_struct writer;
    bool writerMade;
    unsigned char *output;
    unsigned long outputSize;
    JDIMENSION width;
    JDIMENSION height;
    int components;
    JSAMPARRAY row;
};

bool startJpegSource(Transcode &t, const unsigned char *data, size_t size)
{
    t.source.err = jumpingErrors(t.sourceErrors, t.jump);
    jpeg_create_decompress(&t.source);
    t.sourceMade = true;
    jpeg_mem_src(&t.source, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&t.source, TRUE) != JPEG_HEADER_OK)
        return false;
    switch (t.source.jpeg_color_space) {
    case JCS_GRAYSCALE:
        t.source.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        t.source.out_color_space = JCS_RGB;
        break;
    default:
        // CMYK and YCCK need Adobe's inversion rules: Qt's reader knows them.
        return false;
    }
    if (qint64(t.source.image_width) * t.source.image_height > CoverTranscoder::maxPixels)
        return false;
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
    t.pngInput = {data, size, 0};
    png_set_read_fn(t.png, &t.pngInput, pngRead);
    png_read_info(t.png, t.pngInfo);
    // Interlaced rows arrive in passes over the whole picture, which would have to be held.
    if (png_get_interlace_type(t.png, t.pngInfo) != PNG_INTERLACE_NONE)
        return false;
    t.width = png_get_image_width(t.png, t.pngInfo);
    t.height = png_get_image_height(t.png, t.pngInfo);
    if (qint64(t.width) * t.height > CoverTranscoder::maxPixels)
        return false;
    // Eight bits of grey or RGB, whatever the file holds: a palette expands to its colours, and
    // the alpha channel goes, leaving the colours stored under it, as Qt's JPEG writer does.
    png_set_expand(t.png);
    png_set_scale_16(t.png);
    png_set_strip_alpha(t.png);
    png_read_update_info(t.png, t.pngInfo);
    t.components = png_get_channels(t.png, t.pngInfo);
    return t.components == 1 || t.components == 3;
}

bool run(Transcode &t, const unsigned char *data, size_t size, int quality)
{
    if (setjmp(t.jump))
        return false;
    static const unsigned char jpegMagic[] = {0xFF, 0xD8, 0xFF};
    static const unsigned char pngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof jpegMagic && std::memcmp(data, jpegMagic, sizeof jpegMagic) == 0)
        t.kind = Kind::jpeg;
    else if (size >= sizeof pngMagic && std::memcmp(data, pngMagic, sizeof pngMagic) == 0)
        t.kind = Kind::png;
    else
        return false;
    if (!(t.kind == Kind::jpeg ? startJpegSource(t, data, size) : startPngSource(t, data, size)))
        return false;
    if (t.width == 0 || t.height == 0 || t.width > JPEG_MAX_DIMENSION || t.height > JPEG_MAX_DIMENSION)
        return false;

    t.writer.err = jumpingErrors(t.writerErrors, t.jump);
    jpeg_create_compress(&t.writer);
    t.writerMade = true;
    jpeg_mem_dest(&t.writer, &t.output, &t.outputSize);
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
        } else {
            png_read_row(t.png, t.row[0], nullptr);
        }
        jpeg_write_scanlines(&t.writer, t.row, 1);
    }
    jpeg_finish_compress(&t.writer);
    return true;
}

} // namespace

namespace CoverTranscoder {

std::optional<QByteArray> toJpeg(QByteArrayView picture, int quality)
{
    Transcode t{};
    std::optional<QByteArray> jpeg;
    if (run(t, reinterpret_cast<const unsigned char *>(picture.data()), size_t(picture.size()), quality)
        && t.outputSize > 0)
        jpeg = QByteArray(reinterpret_cast<const char *>(t.output), qsizetype(t.outputSize));
    if (t.writerMade)
        jpeg_destroy_compress(&t.writer);
    if (t.sourceMade)
        jpeg_destroy_decompress(&t.source);
    if (t.png)
        png_destroy_read_struct(&t.png, t.pngInfo ? &t.pngInfo : nullptr, nullptr);
    std::free(t.output);
    return jpeg;
}

} // namespace CoverTranscoder
