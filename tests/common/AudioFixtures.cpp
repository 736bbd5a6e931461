/*
 * Makes the media the tests read: audio files of each supported format with chosen tags and
 * covers, mp3s of particular shapes, and PNG, JPEG and SVG images, some changed at the byte level.
 * Every external tool (ffmpeg, metaflac, oggenc, vorbiscomment, lame, sox, twolame, mp3gain,
 * GStreamer, Python with mutagen, gzip, jpegtran) goes through run. run fixes a UTF-8 locale and
 * turns a failed start, exit or timeout into false and an error text. makeAudio picks the encoder
 * by the file's extension, and where a tool leaves a tag or picture out, TagLib or a byte patch
 * adds it afterwards. Makers report failure as false, an empty QByteArray or path, or -1.
 */
#include "AudioFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace AudioFixtures {

namespace {

// The lavfi source every tone is cut from: a 440 Hz sine at 44100 samples a second, with seconds
// put in by QString::arg, so 0.05 becomes "duration=0.05".
QString toneSource(double seconds)
{
    return QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
}

// Names of the title, artist, album, genre, track and date tags.
using TagKeys = std::array<const char *, 6>;

// The Vorbis comment names, for metaflac and vorbiscomment.
constexpr TagKeys kVorbisKeys{"TITLE", "ARTIST", "ALBUM", "GENRE", "TRACKNUMBER", "DATE"};

// "KEY=value" for every tag that has a text, in the order of the keys.
QStringList keyValues(const Tags &tags, const TagKeys &keys)
{
    // The values sit in the same order as the six keys, so values[i] pairs with keys[i];
    // reordering either side would put a text under the wrong name.
    const QString values[] = {tags.title, tags.artist, tags.album, tags.genre, tags.track, tags.date};
    QStringList texts;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Empty fields are left out rather than written as "KEY=": with only a title "Neon Rain"
        // and a track "3", kVorbisKeys give {"TITLE=Neon Rain", "TRACKNUMBER=3"}.
        if (!values[i].isEmpty())
            texts << QString::fromLatin1(keys[i]) + QLatin1Char('=') + values[i];
    }
    return texts;
}

// ffmpeg "-metadata" arguments for the common tag names; ffmpeg maps them to each format's own.
QStringList metadataArguments(const Tags &tags, const QString &extension)
{
    // ffmpeg's ASF muxer keeps "date" under its own name; WMA players read WM/Year.
    const TagKeys keys{"title", "artist", "album", "genre", "track",
                       extension == QLatin1String("wma") ? "WM/Year" : "date"};
    // Each text becomes two arguments, "-metadata" then for instance "title=Neon Rain"; with no
    // tags the list is empty, which makeAudio's aac branch uses to decide on an ID3v2 header.
    QStringList arguments;
    for (const QString &text : keyValues(tags, keys))
        arguments << QStringLiteral("-metadata") << text;
    return arguments;
}

QString pictureExtension(const QByteArray &picture)
{
    // Only the first bytes of the PNG signature are checked; any other bytes get "jpg", whatever
    // they hold.
    return picture.startsWith("\x89PNG") ? QStringLiteral("png") : QStringLiteral("jpg");
}

// Pictures that ffmpeg takes as a cover stream.
bool isPngOrJpeg(const QByteArray &picture)
{
    // Checks for the PNG signature or the JPEG start marker; makeAudio's mp3 branch sends every
    // other picture through addId3Picture instead of ffmpeg.
    return picture.startsWith("\x89PNG") || picture.startsWith("\xFF\xD8");
}

// ffmpeg with a tone and, when there is a picture, the picture as an attached cover stream.
bool ffmpegEncode(const QString &output, const Tags &tags, double seconds, const QStringList &codecArguments,
                  QString *error, bool withPicture)
{
    // Holds the cover file only until ffmpeg has run; it is removed when the function returns.
    QTemporaryDir scratch;
    // Input 0 is the generated tone; -y lets ffmpeg overwrite an existing output, and the error
    // log level keeps the merged output that becomes an error text short.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"), toneSource(seconds)};
    // The picture goes in only when the caller asks for it and the tags carry one; callers pass
    // false for formats whose cover is added another way or not at all.
    const bool picture = withPicture && !tags.picture.isEmpty();
    if (picture) {
        const QString picturePath = scratch.filePath(QStringLiteral("cover.") + pictureExtension(tags.picture));
        writeFile(picturePath, tags.picture);
        // Input 1 is the picture file: the two -map options keep the audio of input 0 and the
        // image of input 1, the image is copied without re-encoding, and its disposition makes it
        // an attached cover rather than a video track.
        arguments << QStringLiteral("-i") << picturePath << QStringLiteral("-map") << QStringLiteral("0:a")
                  << QStringLiteral("-map") << QStringLiteral("1:v") << QStringLiteral("-c:v")
                  << QStringLiteral("copy") << QStringLiteral("-disposition:v") << QStringLiteral("attached_pic")
                  << QStringLiteral("-metadata:s:v") << QStringLiteral("comment=Cover (front)");
    }
    // +bitexact keeps ffmpeg from writing version-dependent bytes, so that runs give the same
    // file; tags come before the codec arguments and the output path, because ffmpeg applies
    // output options to the file named after them.
    arguments << QStringLiteral("-fflags") << QStringLiteral("+bitexact") << metadataArguments(tags, QFileInfo(output).suffix().toLower()) << codecArguments
              << output;
    return run(QStringLiteral("ffmpeg"), arguments, error);
}

// The ID3v2 tag at the start of an mp3 made with the same tags: header plus its syncsafe size.
std::optional<QByteArray> id3TagFor(const Tags &tags, QString *error)
{
    // A 0.05 s mp3 encoded with the same tags and cover serves only as a source of tag bytes; its
    // audio goes away with the scratch folder.
    QTemporaryDir scratch;
    const QString mp3 = scratch.filePath(QStringLiteral("tag.mp3"));
    if (!ffmpegEncode(mp3, tags, 0.05, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                        QStringLiteral("-id3v2_version"), QStringLiteral("3"),
                                        QStringLiteral("-write_xing"), QStringLiteral("0")},
                      error, true))
        return std::nullopt;
    QFile file(mp3);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // An ID3v2 header is ten bytes: "ID3", version, flags, then the four-byte syncsafe size read
    // below; a shorter file or any other start gives no tag.
    if (!bytes.startsWith("ID3") || bytes.size() < 10)
        return std::nullopt;
    const auto b = [&bytes](int i) { return quint32(quint8(bytes.at(i))); };
    // Each syncsafe byte carries seven bits, high byte first. With bytes 6 to 9 as 00 00 02 01,
    // size is (2 << 7) | 1 = 257, and the tag returned is its 10-byte header plus 257 bytes,
    // leaving the audio frames after it out.
    const quint32 size = (b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9);
    return bytes.left(10 + int(size));
}

// Appends an "id3 " chunk to a RIFF WAV file and fixes the RIFF size.
bool appendId3Chunk(const QString &wavPath, const QByteArray &tag)
{
    // ReadWrite keeps the file's bytes, which are read whole, extended in memory and written back
    // from the start; the file only grows, so nothing old is left past the new end.
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    QByteArray chunk("id3 ");
    // The chunk is its four-byte id, a little-endian size that counts the tag alone, then the tag.
    chunk.append(4, '\0');
    qToLittleEndian<quint32>(quint32(tag.size()), chunk.data() + 4);
    chunk.append(tag);
    // RIFF chunks start on even offsets, so an odd tag gets one pad byte that the size leaves out:
    // a 257-byte tag makes a chunk of 8 + 257 + 1 = 266 bytes.
    if (tag.size() % 2)
        chunk.append('\0');
    bytes.append(chunk);
    // The RIFF size at offset 4 counts everything after the first eight bytes, so it is the whole
    // new length less 8.
    qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

// ffmpeg stores a WMA cover as a video stream; players read WM/Picture, so it is written here.
bool addAsfPicture(const QString &path, const QByteArray &picture, QString *error)
{
    // encodeName gives the path in the file system's encoding for TagLib's char-based constructor;
    // a file TagLib cannot read, or one without an ASF tag, is reported rather than written.
    TagLib::ASF::File file(QFile::encodeName(path).constData());
    if (!file.isValid() || !file.tag()) {
        if (error)
            *error = QStringLiteral("TagLib cannot open ") + path;
        return false;
    }
    TagLib::ASF::Picture asfPicture;
    // The MIME type follows pictureExtension, so only PNG bytes are labelled image/png and all
    // others image/jpeg.
    asfPicture.setMimeType(pictureExtension(picture) == QLatin1String("png") ? "image/png" : "image/jpeg");
    asfPicture.setType(TagLib::ASF::Picture::FrontCover);
    asfPicture.setPicture(TagLib::ByteVector(picture.constData(), uint(picture.size())));
    // setAttribute replaces any WM/Picture the file already has with this single attribute before
    // save writes the file back.
    file.tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(asfPicture));
    return file.save();
}

// An ID3v2.3 APIC frame of any bytes, which ffmpeg would not attach: an SVG, say.
bool addId3Picture(const QString &path, const QByteArray &picture, QString *error)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    if (!file.isValid()) {
        if (error)
            *error = QStringLiteral("TagLib cannot open ") + path;
        return false;
    }
    // addFrame hands the frame to the tag, which deletes it with the file, so it is not freed
    // here.
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    // The MIME type is always image/svg+xml, whatever the bytes; makeAudio calls this only for
    // pictures that are neither PNG nor JPEG.
    frame->setMimeType("image/svg+xml");
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setPicture(TagLib::ByteVector(picture.constData(), uint(picture.size())));
    // ID3v2Tag(true) creates the tag when the file has none.
    file.ID3v2Tag(true)->addFrame(frame);
    // Only the ID3v2 tag is written, as version 2.3; StripNone leaves any other tag kinds in the
    // file untouched.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3);
}

bool makeFlac(const QString &path, const Tags &tags, double seconds, QString *error)
{
    // The audio is encoded with empty tags and no picture; --remove-all-tags then clears whatever
    // ffmpeg wrote before the chosen tags are set.
    if (!ffmpegEncode(path, {}, seconds, {QStringLiteral("-c:a"), QStringLiteral("flac")}, error, false))
        return false;
    QStringList arguments{QStringLiteral("--remove-all-tags")};
    for (const QString &text : keyValues(tags, kVorbisKeys))
        arguments << QStringLiteral("--set-tag=") + text;
    QTemporaryDir scratch;
    // The cover is written to a file named for its kind, which --import-picture-from reads; the
    // scratch folder lasts until metaflac has finished.
    if (!tags.picture.isEmpty()) {
        const QString picturePath = scratch.filePath(QStringLiteral("cover.") + pictureExtension(tags.picture));
        writeFile(picturePath, tags.picture);
        arguments << QStringLiteral("--import-picture-from=") + picturePath;
    }
    arguments << path;
    return run(QStringLiteral("metaflac"), arguments, error);
}

bool makeOgg(const QString &path, const Tags &tags, double seconds, QString *error)
{
    QTemporaryDir scratch;
    const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
    // With no codec arguments ffmpeg picks its output from the .wav name; the wav exists only for
    // oggenc, which makes the Ogg Vorbis file, quietly with -Q.
    if (!ffmpegEncode(wav, {}, seconds, {}, error, false))
        return false;
    if (!run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), path, wav}, error))
        return false;
    // -w makes vorbiscomment replace the file's comments with the -t pairs that follow.
    QStringList arguments{QStringLiteral("-w"), path};
    for (const QString &text : keyValues(tags, kVorbisKeys))
        arguments << QStringLiteral("-t") << text;
    if (!tags.picture.isEmpty()) {
        // A FLAC PICTURE block, base64 in METADATA_BLOCK_PICTURE, as the Vorbis convention has it.
        QByteArray block;
        // Appends a 32-bit big-endian number, the width of every number field in the block.
        const auto put32 = [&block](quint32 value) {
            char bytes[4];
            qToBigEndian(value, bytes);
            block.append(bytes, 4);
        };
        const QByteArray mime = pictureExtension(tags.picture) == QLatin1String("png") ? "image/png" : "image/jpeg";
        // The fields go in the block's order: picture type, the MIME type's length and text, an
        // empty description, the declared width, height and colour depth, the count of indexed
        // colours, then the picture's length and bytes. The declared size is 16 by 16 whatever the
        // picture holds.
        put32(3);
        put32(quint32(mime.size()));
        block.append(mime);
        put32(0);
        put32(16);
        put32(16);
        put32(24);
        put32(0);
        put32(quint32(tags.picture.size()));
        block.append(tags.picture);
        // The whole block goes base64 into one comment value named METADATA_BLOCK_PICTURE.
        arguments << QStringLiteral("-t")
                  << QStringLiteral("METADATA_BLOCK_PICTURE=") + QString::fromLatin1(block.toBase64());
    }
    // Only "-w" and the path are in the list, so there is neither a tag nor a picture and the file
    // is left as oggenc made it.
    if (arguments.size() == 2)
        return true; // nothing to write
    return run(QStringLiteral("vorbiscomment"), arguments, error);
}

} // namespace

bool run(const QString &program, const QStringList &arguments, QString *error, QByteArray *output)
{
    QProcess process;
    // Standard error is merged into standard output, so a failure's message and any output read
    // later hold both streams.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The tools read their arguments in the charset of their locale; one that the host has not
    // generated leaves them in ASCII, and every other character of a tag becomes '#'. C.UTF-8
    // always exists.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Closed at once so a tool that reads its input sees end of file instead of waiting until the
    // timeout.
    process.closeWriteChannel(); // tools that read tags from standard input see its end
    // 30 s to start and 60 s to finish; a tool that is missing or still running then counts as a
    // failure, with errorString as the reason.
    if (!process.waitForStarted(30000) || !process.waitForFinished(60000)) {
        if (error)
            *error = program + QStringLiteral(" did not run: ") + process.errorString();
        return false;
    }
    // A crash or any non-zero exit fails, with everything the tool printed as the error text.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    // The output is read only on success; on failure it went into the error text, if one was asked
    // for.
    if (output)
        *output = process.readAll();
    return true;
}

namespace {
QByteArray squareImage(const QColor &color, int size, const char *format)
{
    // A solid square of size by size pixels; RGB32 stores no alpha, so the colour's own alpha is
    // not kept.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 90 is passed to whichever writer the format names.
    image.save(&buffer, format, 90);
    return bytes;
}
} // namespace

QByteArray pngImage(const QColor &color, int size)
{
    return squareImage(color, size, "PNG");
}

QByteArray jpegImage(const QColor &color, int size)
{
    return squareImage(color, size, "JPG");
}

QByteArray makePicture(const QString &path, const QString &source, const QString &pixelFormat, bool progressive,
                       QString *error)
{
    // A progressive JPEG is made in two steps: ffmpeg first writes a baseline file beside the
    // target, then jpegtran rewrites it progressively into path.
    const QString made = progressive ? path + QStringLiteral(".baseline.jpg") : path;
    // ffmpeg takes one frame from the lavfi source in the asked pixel format; jpegtran runs only
    // when ffmpeg succeeded and a progressive file was asked for.
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"), source, QStringLiteral("-frames:v"), QStringLiteral("1"),
              QStringLiteral("-pix_fmt"), pixelFormat, made},
             error)
        || (progressive
            && !run(QStringLiteral("jpegtran"),
                    {QStringLiteral("-progressive"), QStringLiteral("-outfile"), path, made}, error)))
        return {};
    // Read back from path in both cases; an empty result means a tool failed or the file could not
    // be read.
    return readFile(path);
}

QByteArray withJpegFrameSize(QByteArray jpeg, quint16 width, quint16 height)
{
    // The segments after the start marker, each a marker and its length, up to the frame header.
    for (qsizetype at = 2; at + 9 <= jpeg.size();) {
        // Each segment starts with 0xFF and its marker byte, then a big-endian length that counts
        // itself but not the marker; stepping by 2 plus that length from offset 2, past the start
        // marker, reaches the next segment.
        const auto marker = quint8(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            // In the frame header the height and width sit at offsets 5 and 7, two bytes each,
            // big-endian; only those four bytes change, so the scan data still describes the old
            // size.
            qToBigEndian(height, jpeg.data() + at + 5);
            qToBigEndian(width, jpeg.data() + at + 7);
            return jpeg;
        }
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    // With no frame header before the segments run past the end, the result is empty.
    return {};
}

QByteArray withEmptyScans(const QByteArray &jpeg, int scans)
{
    // The frame header: the size, then each component's id and sampling factors (SOF0 to SOF2).
    qsizetype frame = -1;
    // Same walk as in withJpegFrameSize; frame stays -1 if no frame header comes before the data
    // runs out.
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        const auto marker = quint8(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            frame = at;
            break;
        }
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    // The end-of-image marker; the new table and scans go in just before its last occurrence.
    const qsizetype end = jpeg.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
    // The component entries, three bytes each from offset 10, must lie within the data: with three
    // components the header must reach byte frame + 18.
    if (frame < 0 || end < 0 || frame + 10 + 3 * quint8(jpeg[frame + 9]) > jpeg.size())
        return {};
    const int height = qFromBigEndian<quint16>(jpeg.constData() + frame + 5);
    const int width = qFromBigEndian<quint16>(jpeg.constData() + frame + 7);
    const int components = quint8(jpeg[frame + 9]);
    // Each entry's sampling byte holds the horizontal factor in its high four bits and the
    // vertical one in its low four; the largest of each sets the full-resolution grid.
    int maxH = 1, maxV = 1;
    for (int i = 0; i < components; ++i) {
        maxH = std::max(maxH, quint8(jpeg[frame + 11 + 3 * i]) >> 4);
        maxV = std::max(maxV, quint8(jpeg[frame + 11 + 3 * i]) & 15);
    }
    // Only the first component is scanned: its id names it in the scan header, and its own factors
    // decide how many 8 by 8 blocks it covers.
    const char firstId = jpeg[frame + 10];
    const int sampling = quint8(jpeg[frame + 11]);
    // Scales the pixels to the component's grid, rounding up, then rounds up to whole blocks. A
    // 100 by 100 image whose first component has factors 2 by 2 against maxima of 2 gives 13 by 13
    // = 169 blocks; factors of 1 against 2 give 7 by 7 = 49.
    const auto blocksAlong = [](int pixels, int factor, int maxFactor) {
        return ((pixels * factor + maxFactor - 1) / maxFactor + 7) / 8;
    };
    const qint64 blocks = qint64(blocksAlong(width, sampling >> 4, maxH)) * blocksAlong(height, sampling & 15, maxV);

    // An AC table of one code, "0", for the longest end-of-band run: 2^14 blocks and 14 more bits.
    QByteArray table("\xFF\xC4\x00\x14\x11\x01", 6);
    table.append(15, '\0').append('\xE0');
    // The runs, each "0" and fourteen ones (32767 blocks), padded with ones; a 0xFF byte is
    // followed by a zero byte, as in any scan.
    QByteArray data;
    // Bits collect most significant first; once eight are in, they go out as one byte.
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 value, int length) {
        for (int bit = length - 1; bit >= 0; --bit) {
            bits = (bits << 1) | ((value >> bit) & 1u);
            if (++count == 8) {
                data.append(char(bits));
                if (bits == 0xFF)
                    data.append('\0');
                bits = 0;
                count = 0;
            }
        }
    };
    // One 15-bit run per 32767 blocks, rounded up: 169 blocks take one run, 40000 take two, so the
    // last run may reach past the component's blocks.
    for (qint64 covered = 0; covered < blocks; covered += 32767)
        put(0x3FFF, 15);
    // The last partial byte is filled with ones: one run of 15 bits writes 0x7F, leaves count at
    // 7, and the single padding bit completes 0xFF, which is then followed by a zero byte, giving
    // 7F FF 00.
    if (count > 0)
        put(0xFF, 8 - count);
    // Every one of the scans copies is this same header and the same coded runs, all for the first
    // component.
    QByteArray scan("\xFF\xDA\x00\x08\x01", 5);
    scan.append(firstId).append("\x01\x01\x3F\x00", 4).append(data);

    // Everything before the end marker is kept, then the table once, the scans, and the end marker
    // with whatever followed it; reserve sizes the result once for all of it.
    QByteArray result = jpeg.left(end);
    result.reserve(jpeg.size() + table.size() + qsizetype(scans) * scan.size());
    result.append(table);
    for (int i = 0; i < scans; ++i)
        result.append(scan);
    return result.append(jpeg.mid(end));
}

QByteArray interlacedPng(const QImage &image)
{
    // Grey and palette images keep their own colour type; any other becomes RGB.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const bool palette = image.format() == QImage::Format_Indexed8;
    const QImage pixels = grey || palette ? image : image.convertToFormat(QImage::Format_RGB888);
    PngLayout layout;
    layout.width = pixels.width();
    layout.height = pixels.height();
    layout.colourType = grey ? PNG_COLOR_TYPE_GRAY : palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
    layout.interlaced = true;
    // The palette is the image's colour table, empty for grey and RGB images; pngOfSamples writes
    // it only for the palette type.
    layout.palette = pixels.colorTable();
    const int channels = pngChannels(layout.colourType);
    // Each sample is the byte at x times channels plus channel in row y, read through
    // constScanLine so that any padding Qt keeps at a row's end is skipped.
    return pngOfSamples(layout, [&pixels, channels](int x, int y, int channel) {
        return quint16(pixels.constScanLine(y)[x * channels + channel]);
    });
}

// The samples a pixel holds in each PNG colour type; grey and palette fall to the default of one.
int pngChannels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

QByteArray pngOfSamples(const PngLayout &layout, const std::function<quint16(int x, int y, int channel)> &sample)
{
    // Samples are packed as the file holds them: from the high bits of a byte down below 8 bits a
    // sample, two bytes each, high byte first, at 16.
    const int channels = pngChannels(layout.colourType);
    // Bits per row rounded up to whole bytes: 3 RGB pixels at depth 8 take 9 bytes, 5 grey pixels
    // at depth 1 take 1 byte, and 2 RGB pixels at depth 16 take 12.
    const qsizetype rowBytes = (qsizetype(layout.width) * channels * layout.bitDepth + 7) / 8;
    // Rows start zeroed, which the packing below needs, as it ORs samples into place.
    std::vector<std::vector<png_byte>> rows(size_t(layout.height), std::vector<png_byte>(size_t(rowBytes)));
    for (int y = 0; y < layout.height; ++y) {
        png_byte *row = rows[size_t(y)].data();
        // bit counts from the row's start, so at depths below 8 samples of neighbouring pixels
        // share a byte.
        qint64 bit = 0;
        for (int x = 0; x < layout.width; ++x) {
            for (int channel = 0; channel < channels; ++channel, bit += layout.bitDepth) {
                const quint16 value = sample(x, y, channel);
                if (layout.bitDepth == 16) {
                    qToBigEndian(value, row + bit / 8);
                } else {
                    // A sub-byte sample is shifted into place from the byte's high end: at depth 2
                    // the third sample has bit 4 and shift 8 - 2 - 4 = 2. The value is ORed in as
                    // it is, so it must fit within bitDepth bits.
                    const int shift = 8 - layout.bitDepth - int(bit % 8);
                    row[bit / 8] |= png_byte(value << shift);
                }
            }
        }
    }
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The write callback appends each piece libpng emits to bytes, reached through the io pointer;
    // no flush function is given.
    png_set_write_fn(
        png, &bytes,
        [](png_structp writer, png_bytep data, size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(writer))->append(reinterpret_cast<const char *>(data),
                                                                      qsizetype(length));
        },
        nullptr);
    // layout.interlaced chooses ADAM7; png_write_png does the interlacing itself from the full
    // rows given.
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth,
                 layout.colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (const QRgb colour : layout.palette)
        colours.push_back(png_color{png_byte(qRed(colour)), png_byte(qGreen(colour)), png_byte(qBlue(colour))});
    // PLTE goes in only for the palette type, although the colour list is built for every type.
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
    std::vector<png_bytep> rowPointers;
    for (std::vector<png_byte> &row : rows)
        rowPointers.push_back(row.data());
    // rows and rowPointers must outlive png_write_png, which reads every row through these
    // pointers; both are locals that last past it.
    png_set_rows(png, info, rowPointers.data());
    // The identity transform writes the samples exactly as packed above.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

QByteArray withImageDataRunningOn(const QByteArray &png, qint64 extraZeros)
{
    // The image data: the bodies of the run of IDAT chunks, which the new ones replace.
    QByteArray compressed;
    qsizetype first = -1, end = -1;
    // Chunks follow the 8-byte signature, each a 4-byte length, a 4-byte type, the body and a
    // 4-byte checksum, so a chunk spans 12 bytes plus its length.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        // Every IDAT body is joined into one zlib stream; first marks the start of the first IDAT
        // chunk and end the byte after the last, and the whole span between them is replaced
        // later.
        if (png.mid(at + 4, 4) == "IDAT") {
            if (first < 0)
                first = at;
            compressed += png.mid(at + 8, length);
            end = at + 12 + length;
        }
        at += 12 + length;
    }
    if (first < 0)
        return {};
    QByteArray raw;
    z_stream inflating{};
    inflateInit(&inflating);
    inflating.next_in = reinterpret_cast<Bytef *>(compressed.data());
    inflating.avail_in = uInt(compressed.size());
    int inflated = Z_OK;
    // Inflates in 64 KiB pieces while zlib reports progress; Z_STREAM_END is the only good end,
    // and an error or input that stops early gives an empty result.
    while (inflated == Z_OK) {
        char out[65536];
        inflating.next_out = reinterpret_cast<Bytef *>(out);
        inflating.avail_out = sizeof out;
        inflated = inflate(&inflating, Z_NO_FLUSH);
        raw.append(out, qsizetype(sizeof out - inflating.avail_out));
    }
    inflateEnd(&inflating);
    if (inflated != Z_STREAM_END)
        return {};

    // A fresh stream at the best compression holds the original filtered rows followed by
    // extraZeros zero bytes, so the data inflates to more than the image needs.
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray data;
    // put feeds its bytes and drains output in 64 KiB pieces for as long as zlib fills the buffer,
    // and with Z_FINISH until the stream has ended.
    const auto put = [&stream, &data](const QByteArray &bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        int result = Z_OK;
        do {
            char out[65536];
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            result = deflate(&stream, flush);
            data.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    };
    put(raw, Z_NO_FLUSH);
    const QByteArray zeros(1 << 20, '\0');
    // Zeros go in pieces of at most 1 MiB: 2.5 MiB of extra zeros are fed as 1 MiB, 1 MiB and 0.5
    // MiB, while zero or a negative count adds none.
    for (qint64 left = extraZeros; left > 0; left -= zeros.size())
        put(zeros.first(qsizetype(std::min<qint64>(left, zeros.size()))), Z_NO_FLUSH);
    // Finishing with no new input writes the stream's end and its checksum.
    put({}, Z_FINISH);
    deflateEnd(&stream);

    QByteArray chunks;
    // The new stream is cut into IDAT chunks of at most 65536 bytes: 150000 bytes give chunks of
    // 65536, 65536 and 18928.
    for (qsizetype at = 0; at < data.size(); at += 65536)
        chunks += pngChunk("IDAT", data.mid(at, 65536));
    // The old IDAT span is replaced in a copy, so the chunks before and after keep their order.
    return QByteArray(png).replace(first, end - first, chunks);
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &body)
{
    // A 5-byte body gives a chunk of 4 + 4 + 5 + 4 = 17 bytes: length, type, body, checksum.
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(body.size()), chunk.data());
    chunk += type + body;
    // The checksum covers the type and the body.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(chunk.constData() + 4),
                            uInt(chunk.size() - 4));
    chunk.append(4, '\0');
    qToBigEndian(quint32(crc), chunk.data() + chunk.size() - 4);
    return chunk;
}

namespace {
// The PNG with chunks put in before the chunk whose type is at `type`; empty where there is none.
QByteArray withPngChunksAt(QByteArray png, qsizetype type, const QByteArray &chunks)
{
    // A chunk's type follows its four bytes of length.
    return type < 4 ? QByteArray() : png.insert(type - 4, chunks);
}
} // namespace

QByteArray withPngChunks(const QByteArray &png, const QByteArray &chunks, bool beforePixels)
{
    // Before the first IDAT, or else before the last IEND; both are found by their four letters
    // wherever those bytes first or last occur.
    return beforePixels ? withPngChunksBefore(png, "IDAT", chunks)
                        : withPngChunksAt(png, png.lastIndexOf("IEND"), chunks);
}

QByteArray withPngChunksBefore(const QByteArray &png, const QByteArray &type, const QByteArray &chunks)
{
    // indexOf gives -1 when the type is absent, which withPngChunksAt turns into an empty result.
    return withPngChunksAt(png, png.indexOf(type), chunks);
}

QByteArray zeroTextChunk(const QByteArray &type)
{
    // libpng inflates at most 8,000,000 bytes of one chunk.
    static const QByteArray compressed = [] {
        // 7,900,000 zeros stay under the limit named above.
        const QByteArray zeros(7'900'000, '\0');
        // compressBound gives the most compress2 can need; the buffer is then cut to the size
        // compress2 reports.
        uLongf size = compressBound(uLong(zeros.size()));
        QByteArray bytes(qsizetype(size), '\0');
        compress2(reinterpret_cast<Bytef *>(bytes.data()), &size, reinterpret_cast<const Bytef *>(zeros.constData()),
                  uLong(zeros.size()), Z_BEST_COMPRESSION);
        bytes.truncate(qsizetype(size));
        return bytes;
    }();
    // The keyword and its null; then zTXt's compression method, or iTXt's compression flag and
    // method and its empty language tag and translated keyword.
    const QByteArray header = type == "iTXt" ? QByteArray("Comment\0\1\0\0\0", 12) : QByteArray("Comment\0\0", 9);
    // The keyword is always "Comment"; any type other than iTXt gets the zTXt header.
    return pngChunk(type, header + compressed);
}

QByteArray layeredSvg(int side, int layers)
{
    const QByteArray size = QByteArray::number(side);
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size + "\">\n";
    // Every layer is a full-size rectangle at half opacity, so each one blends over all those
    // below it.
    for (int layer = 0; layer < layers; ++layer)
        svg += "<rect width=\"" + size + "\" height=\"" + size + "\" fill=\"#"
            + QByteArray::number(0x100000 + layer * 997 % 0xEFFFFF, 16) + "\" fill-opacity=\"0.5\"/>\n";
    return svg + "</svg>\n";
}

QByteArray svgShowing(const QByteArray &jpeg, int side)
{
    const QByteArray size = QByteArray::number(side);
    // The JPEG is embedded whole as base64 in a data URI and drawn at side by side pixels.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + size
        + "\" height=\"" + size + "\"><image width=\"" + size + "\" height=\"" + size
        + "\" xlink:href=\"data:image/jpeg;base64," + jpeg.toBase64() + "\"/></svg>\n";
}

QByteArray gzipped(const QString &folder, const QByteArray &bytes, QString *error)
{
    // gzip replaces path with path.gz; a .gz left from an earlier call is removed first so that
    // gzip finds its output name free.
    const QString path = folder + QStringLiteral("/gzipped");
    QFile::remove(path + QStringLiteral(".gz"));
    if (!writeFile(path, bytes) || !run(QStringLiteral("gzip"), {QStringLiteral("-9"), path}, error))
        return {};
    // Empty when writing, gzip or reading fails.
    return readFile(path + QStringLiteral(".gz"));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first; a folder that cannot be made shows up as a failed open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate drops any longer old content, and success needs every byte written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool makeWavWithInfoTags(const QString &path, const Tags &tags, QString *error)
{
    // No picture is passed; the tags reach the file only as ffmpeg writes them into a WAV.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ffmpegEncode(path, tags, 0.2, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-f"),
                                          QStringLiteral("wav")},
                        error, false);
}

bool makeAudio(const QString &path, const Tags &tags, double seconds, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString extension = QFileInfo(path).suffix().toLower();
    // For mp3, a PNG or JPEG picture goes in through ffmpeg as an attached cover, any other bytes
    // go in afterwards as an SVG picture frame through TagLib, and no picture means neither.
    if (extension == QLatin1String("mp3")) {
        const bool attached = isPngOrJpeg(tags.picture);
        return ffmpegEncode(path, tags, seconds, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                                  QStringLiteral("-id3v2_version"), QStringLiteral("3"),
                                                  QStringLiteral("-f"), QStringLiteral("mp3")},
                            error, attached)
            && (attached || tags.picture.isEmpty() || addId3Picture(path, tags.picture, error));
    }
    // The ipod muxer makes the MP4 file, with tags and picture both written by ffmpeg.
    if (extension == QLatin1String("m4a"))
        return ffmpegEncode(path, tags, seconds, {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                                                  QStringLiteral("ipod")},
                            error, true);
    // -write_id3v2 is asked for only when some tag has a text; the picture is never written for
    // aac.
    if (extension == QLatin1String("aac")) {
        // Raw ADTS has no tag container; tags go into an ID3v2 header in front of the stream.
        QStringList codec{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts")};
        if (!metadataArguments(tags, extension).isEmpty())
            codec << QStringLiteral("-write_id3v2") << QStringLiteral("1");
        return ffmpegEncode(path, tags, seconds, codec, error, false);
    }
    // The asf muxer gets no picture; addAsfPicture writes it as WM/Picture once the audio is made.
    if (extension == QLatin1String("wma"))
        return ffmpegEncode(path, tags, seconds, {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-f"),
                                                  QStringLiteral("asf")},
                            error, false)
            && (tags.picture.isEmpty() || addAsfPicture(path, tags.picture, error));
    // AIFF carries its tags and picture in an ID3v2.3 tag written by ffmpeg.
    if (extension == QLatin1String("aiff"))
        return ffmpegEncode(path, tags, seconds, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16be"),
                                                  QStringLiteral("-write_id3v2"), QStringLiteral("1"),
                                                  QStringLiteral("-id3v2_version"), QStringLiteral("3"),
                                                  QStringLiteral("-f"), QStringLiteral("aiff")},
                            error, true);
    if (extension == QLatin1String("wav")) {
        // WAV audio is encoded without tags; the tags then come as an ID3v2 tag, taken from a
        // helper mp3, in an appended chunk.
        if (!ffmpegEncode(path, {}, seconds, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-f"),
                                              QStringLiteral("wav")},
                          error, false))
            return false;
        // With no text and no picture no chunk is added, and the plain file is the result.
        if (tags.title.isEmpty() && tags.artist.isEmpty() && tags.album.isEmpty() && tags.genre.isEmpty()
            && tags.track.isEmpty() && tags.date.isEmpty() && tags.picture.isEmpty())
            return true;
        // Fails when the helper mp3 cannot be made or read.
        const auto tag = id3TagFor(tags, error);
        return tag && appendId3Chunk(path, *tag);
    }
    if (extension == QLatin1String("flac"))
        return makeFlac(path, tags, seconds, error);
    if (extension == QLatin1String("ogg"))
        return makeOgg(path, tags, seconds, error);
    // Any other extension, an empty one included, fails with this text.
    if (error)
        *error = QStringLiteral("no encoder for ") + path;
    return false;
}

namespace {

// The Ogg page checksum: CRC-32 with polynomial 0x04c11db7, no reflection, initial value 0.
quint32 oggChecksum(const QByteArray &page)
{
    // Each byte enters the register at its top and is shifted through eight times; with the page's
    // checksum field zeroed, the result is what goes into that field.
    quint32 crc = 0;
    for (const char byte : page) {
        crc ^= quint32(quint8(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

} // namespace

bool makeBrokenAfter(const QString &path, double seconds, QString *error)
{
    QTemporaryDir scratch;
    const QString good = scratch.filePath(QStringLiteral("good.ogg"));
    const QString tail = scratch.filePath(QStringLiteral("tail.ogg"));
    // Both files are Ogg Vorbis; the tail is 0.2 s long and its stream is altered below.
    if (!makeAudio(good, {}, seconds, error) || !makeAudio(tail, {}, 0.2, error))
        return false;
    QFile goodFile(good);
    QFile tailFile(tail);
    if (!goodFile.open(QIODevice::ReadOnly) || !tailFile.open(QIODevice::ReadOnly))
        return false;
    QByteArray second = tailFile.readAll();
    // The first page holds the identification packet alone: "\x01vorbis", then the version.
    const int segments = second.size() > 27 ? quint8(second.at(26)) : 0;
    const int packet = 27 + segments;
    if (!second.startsWith("OggS") || second.mid(packet, 7) != QByteArray("\x01vorbis", 7)) {
        if (error)
            *error = QStringLiteral("unexpected Ogg layout from oggenc");
        return false;
    }
    // The body length is the sum of the lacing values: a single value of 30 means a 30-byte body,
    // and the checksum then covers 27 + 1 + 30 = 58 bytes.
    int bodySize = 0;
    for (int i = 0; i < segments; ++i)
        bodySize += quint8(second.at(27 + i));
    // The four bytes after the seven-byte packet type and name are set to 1, little-endian.
    qToLittleEndian<quint32>(1, second.data() + packet + 7);
    // The checksum at byte 22 is zeroed before it is computed, since the page checksum is defined
    // over a page whose own field is zero; only the first page is recomputed, and later pages of
    // the tail keep theirs.
    qToLittleEndian<quint32>(0, second.data() + 22);
    qToLittleEndian<quint32>(oggChecksum(second.left(packet + bodySize)), second.data() + 22);
    // The result is the good stream followed by the altered tail, two Ogg streams in one file.
    return writeFile(path, goodFile.readAll() + second);
}

bool makeNoiseMp3(const QString &path, const NoiseMp3 &noise, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A fixed seed, so that a file's frames are the same at every run.
    const QString rate = QString::number(noise.sampleRate);
    QString source = QStringLiteral("anoisesrc=c=pink:a=0.5:seed=7:r=%1:d=%2,aformat=channel_layouts=stereo")
                         .arg(rate, QString::number(noise.seconds));
    // When quietSeconds is above zero, that much stereo silence at the same rate comes first: the
    // source becomes a filter graph whose concat joins the quiet part and the noise.
    if (noise.quietSeconds > 0)
        source = QStringLiteral("anullsrc=cl=stereo:r=%1:d=%2[quiet];%3[loud];[quiet][loud]concat=n=2:v=0:a=1")
                     .arg(rate, QString::number(noise.quietSeconds), source);
    // -q:a 4 makes libmp3lame vary the bitrate from frame to frame; otherwise every frame is 128
    // kbit/s.
    const QStringList rateArguments = noise.varyingRate ? QStringList{QStringLiteral("-q:a"), QStringLiteral("4")}
                                                        : QStringList{QStringLiteral("-b:a"), QStringLiteral("128k")};
    // headerFrame decides through -write_xing whether ffmpeg writes its Xing header frame at the
    // start of the file.
    return run(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           source, QStringLiteral("-fflags"), QStringLiteral("+bitexact"), QStringLiteral("-c:a"),
                           QStringLiteral("libmp3lame")}
                   << rateArguments
                   << QStringList{QStringLiteral("-write_xing"), noise.headerFrame ? QStringLiteral("1") : QStringLiteral("0"),
                                  QStringLiteral("-f"), QStringLiteral("mp3"), path},
               error);
}

bool makeLamemp3encMp3(const QString &path, int buffers, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A GStreamer pipeline: pink noise from audiotestsrc for the given number of buffers,
    // converted and encoded by lamemp3enc into the file, so the buffer count sets the length.
    return run(QStringLiteral("gst-launch-1.0"),
               {QStringLiteral("-q"), QStringLiteral("audiotestsrc"), QStringLiteral("wave=pink-noise"),
                QStringLiteral("num-buffers=%1").arg(buffers), QStringLiteral("!"), QStringLiteral("audioconvert"),
                QStringLiteral("!"), QStringLiteral("lamemp3enc"), QStringLiteral("!"), QStringLiteral("filesink"),
                QStringLiteral("location=") + path},
               error);
}

bool makeJoinedMp3(const QString &path, double firstSeconds, double secondSeconds, QString *error)
{
    const QString first = path + QStringLiteral(".first.mp3");
    const QString second = path + QStringLiteral(".second.mp3");
    // Both halves have a header frame, so the joined file holds a second one part-way through; the
    // halves are deleted whether or not joining succeeded.
    const bool made = makeNoiseMp3(first, {.seconds = firstSeconds, .headerFrame = true}, error)
                      && makeNoiseMp3(second, {.seconds = secondSeconds, .headerFrame = true}, error)
                      && writeFile(path, readFile(first) + readFile(second));
    QFile::remove(first);
    QFile::remove(second);
    return made;
}

bool makeLameMp3(const QString &path, const LameMp3 &lame, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    const QString wav = path + QStringLiteral(".wav");
    const QString jpeg = path + QStringLiteral(".jpg");
    QStringList arguments = QStringList{QStringLiteral("--quiet")} << lame.options;
    // A cover needs an ID3v2 tag, so asking for a cover alone still gives a title, "Noise".
    if (!lame.title.isEmpty() || lame.cover) {
        arguments << QStringLiteral("--add-id3v2") << QStringLiteral("--tt")
                  << (lame.title.isEmpty() ? QStringLiteral("Noise") : lame.title);
    }
    if (lame.cover)
        arguments << QStringLiteral("--ti") << jpeg;
    // sox makes two-channel 16-bit audio at lame.sampleRate: a 440 Hz sine when tone is set, pink
    // noise otherwise, both at half volume.
    const QStringList sound = lame.tone ? QStringList{QStringLiteral("sine"), QStringLiteral("440")}
                                        : QStringList{QStringLiteral("pinknoise")};
    // The steps stop at the first failure; a cover is rendered by ffmpeg from its mandelbrot
    // source as one 500 by 500 JPEG before lame reads it.
    const bool made =
        run(QStringLiteral("sox"),
            QStringList{QStringLiteral("-n"), QStringLiteral("-r"), QString::number(lame.sampleRate), QStringLiteral("-c"),
                        QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), wav, QStringLiteral("synth"),
                        QString::number(lame.seconds)}
                << sound << QStringLiteral("vol") << QStringLiteral("0.5"),
            error)
        && (!lame.cover
            || run(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("mandelbrot=s=500x500"),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), jpeg},
                   error))
        && run(QStringLiteral("lame"), arguments << wav << path, error);
    // The wav and the jpeg beside the output are removed whatever happened; removing a file never
    // made just returns false.
    QFile::remove(wav);
    QFile::remove(jpeg);
    return made;
}

bool makeTwolameMp2(const QString &path, int sampleRate, int bitrate, double seconds, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString wav = path + QStringLiteral(".wav");
    // sox makes a stereo 16-bit 440 Hz sine at the given rate; twolame then encodes it as MPEG
    // audio layer II at bitrate kbit/s.
    const bool made =
        run(QStringLiteral("sox"),
            {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(sampleRate), QStringLiteral("-c"), QStringLiteral("2"),
             QStringLiteral("-b"), QStringLiteral("16"), wav, QStringLiteral("synth"), QString::number(seconds),
             QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")},
            error)
        && run(QStringLiteral("twolame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QString::number(bitrate), wav, path},
               error);
    QFile::remove(wav);
    return made;
}

bool applyMp3Gain(const QString &path, QString *error)
{
    // mp3gain changes the file in place: -r applies track gain, -k lowers it where it would clip,
    // and -q keeps the tool quiet.
    return run(QStringLiteral("mp3gain"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-k"), path}, error);
}

bool addApeCover(const QString &path, int coverSize, QString *error)
{
    // Debian's python3 is the one that has its python3-mutagen, whatever else the PATH holds. The
    // cover's bytes come from a fixed seed, so that the file is the same at every run.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    // The script writes an APEv2 tag with a title and a binary cover item: a file name, a NUL,
    // then coverSize random bytes from seed 7; argv[1] is the file and argv[2] the size.
    const QString script = QStringLiteral(
        "import random, sys\n"
        "from mutagen.apev2 import APEv2, APEValue, BINARY\n"
        "bytes_ = random.Random(7).randbytes(int(sys.argv[2]))\n"
        "tag = APEv2()\n"
        "tag['Title'] = 'Cut short'\n"
        "tag['Cover Art (Front)'] = APEValue(b'cover.jpg\\0' + bytes_, BINARY)\n"
        "tag.save(sys.argv[1])\n");
    return run(python.isEmpty() ? QStringLiteral("python3") : python,
               {QStringLiteral("-c"), script, path, QString::number(coverSize)}, error);
}

bool concatenateMp3s(const QString &path, const QStringList &parts, QString *error)
{
    // The list file for ffmpeg's concat demuxer sits beside the output and is removed afterwards.
    const QString list = path + QStringLiteral(".txt");
    QByteArray lines;
    for (const QString &part : parts)
        lines += "file '" + QFile::encodeName(QFileInfo(part).absoluteFilePath()) + "'\n";
    const bool made = writeFile(list, lines)
                      && run(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                              QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"),
                              list, QStringLiteral("-c"), QStringLiteral("copy"), path},
                             error);
    QFile::remove(list);
    return made;
}

bool makeGainedSongsJoined(const QString &path, double firstSeconds, double secondSeconds, QString *error)
{
    const QString first = path + QStringLiteral(".first.mp3");
    const QString second = path + QStringLiteral(".second.mp3");
    // A variable-rate noise song titled One and a 192 kbit/s tone titled Two, each gained on its
    // own before the bytes are joined; the halves are removed either way.
    const bool made =
        makeLameMp3(first,
                    {.seconds = firstSeconds, .options = {QStringLiteral("-V"), QStringLiteral("2")}, .title = QStringLiteral("One")},
                    error)
        && makeLameMp3(second,
                       {.seconds = secondSeconds, .tone = true, .options = {QStringLiteral("-b"), QStringLiteral("192")},
                        .title = QStringLiteral("Two")},
                       error)
        && applyMp3Gain(first, error) && applyMp3Gain(second, error)
        && writeFile(path, readFile(first) + readFile(second));
    QFile::remove(first);
    QFile::remove(second);
    return made;
}

bool makeUntoldLengthMp3(const QString &path, UntoldLengthMp3 kind, QString *error)
{
    // 20 s of noise with NoiseMp3's other fields as they default, or halves of 12 s and 8 s joined
    // either plainly or after mp3gain.
    switch (kind) {
    case UntoldLengthMp3::varyingRate:
        return makeNoiseMp3(path, {.seconds = 20.0}, error);
    case UntoldLengthMp3::joined:
        return makeJoinedMp3(path, 12.0, 8.0, error);
    case UntoldLengthMp3::joinedAfterMp3gain:
        return makeGainedSongsJoined(path, 12.0, 8.0, error);
    }
    // A value outside the three kinds gives false.
    return false;
}

double mp3DecodedSeconds(const QString &path, QString *error)
{
    // Decoded to one channel of 16-bit samples at one rate, so that the size tells the time; every
    // frame's samples, with none of the encoder's delay and padding left out.
    constexpr int rate = 8000;
    const QString raw = path + QStringLiteral(".raw");
    // +skip_manual makes the decoder report the encoder's delay and padding instead of cutting
    // them, so they are counted; the audio is brought to one channel at 8000 Hz.
    const bool decoded = run(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-y"), QStringLiteral("-flags2"),
                              QStringLiteral("+skip_manual"), QStringLiteral("-i"),
                              path, QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                              QString::number(rate), QStringLiteral("-f"), QStringLiteral("s16le"), raw},
                             error);
    const qint64 size = QFileInfo(raw).size();
    QFile::remove(raw);
    // Two bytes a sample at 8000 samples a second, so 160000 bytes are 10 s; -1 when ffmpeg fails.
    return decoded ? double(size) / 2 / rate : -1;
}

qint64 mp3AudioFrames(const QString &path, QString *error)
{
    QByteArray output;
    // Counts the packets ffprobe reads from the first audio stream, one for each mp3 frame.
    if (!run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
              QStringLiteral("-count_packets"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets"),
              // The bare value: csv puts a comma after it where the file holds a cover too.
              QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path},
             error, &output))
        return -1;
    bool ok = false;
    // Surrounding whitespace is trimmed; output that is not a whole number gives -1, with the
    // output as the error text.
    const qint64 frames = output.trimmed().toLongLong(&ok);
    if (!ok && error)
        *error = QStringLiteral("ffprobe said: ") + QString::fromUtf8(output);
    return ok ? frames : -1;
}

QStringList formats()
{
    // Each extension here is one that makeAudio has an encoder for.
    return {QStringLiteral("wav"), QStringLiteral("aiff"), QStringLiteral("flac"), QStringLiteral("ogg"),
            QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("wma")};
}

QString makeTone(const QString &folder, const QString &name, const QString &format, double seconds, QString *error)
{
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + format;
    // No tags and no picture; the result is folder/name.format on success and empty otherwise.
    return makeAudio(path, {}, seconds, error) ? path : QString();
}

} // namespace AudioFixtures
