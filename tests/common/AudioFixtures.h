#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// Small real audio files for tests, made at test time by real encoders (ffmpeg, flac, metaflac,
// oggenc, vorbiscomment) in a folder the test owns. Every file is a fraction of a second long.
namespace AudioFixtures {

// Tags to write; empty texts are left out, as is an empty picture.
struct Tags
{
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString track; // "3", "3/12"
    QString date;  // "2019", "2019-05-01"
    QByteArray picture; // PNG or JPEG bytes; in an mp3, any bytes
};

// Runs a program to its end under a UTF-8 locale; false (with its output in *error) when it fails or
// cannot start. Its output (standard output and error together) goes to *output when given.
bool run(const QString &program, const QStringList &arguments, QString *error = nullptr,
         QByteArray *output = nullptr);

// A plain square picture.
QByteArray pngImage(const QColor &color, int size = 16);
QByteArray jpegImage(const QColor &color, int size = 16);

// One frame of an ffmpeg test source ("smptebars=size=64x48") as a picture file at the path, in the
// format of its extension; with `progressive`, a JPEG then turned progressive by jpegtran without
// decoding it again. Answers the file's bytes; empty, with the reason in *error, when a tool failed.
QByteArray makePicture(const QString &path, const QString &source, const QString &pixelFormat,
                       bool progressive = false, QString *error = nullptr);

// The JPEG with another size in its frame header (SOF0 to SOF2): the scan data stays that of the
// real picture, as in a file made to exhaust its reader. Empty when there is no frame header.
QByteArray withJpegFrameSize(QByteArray jpeg, quint16 width, quint16 height);

// The progressive JPEG with `scans` more scans before its end, each an AC scan of its first
// component that carries nothing: one end-of-band run over all its blocks, some 35 bytes for a
// picture of 4096 x 4096. A decoder still passes over every block at each. Empty when the JPEG
// has no frame header or no end.
QByteArray withEmptyScans(const QByteArray &jpeg, int scans);

// The image as an interlaced (Adam7) 8-bit PNG, as libpng writes it: Qt writes none, and the cover
// transcoder leaves such pictures to Qt's reader. A grey (Format_Grayscale8) or palette
// (Format_Indexed8) image keeps its colour type; any other becomes RGB.
QByteArray interlacedPng(const QImage &image);

// What a PNG written sample by sample is: its size, its header's colour type (0 grey, 2 RGB,
// 3 palette, 4 grey and alpha, 6 RGB and alpha) and bit depth, whether it is interlaced, and the
// palette of a palette picture.
struct PngLayout
{
    int width = 96;
    int height = 64;
    int colourType = 0;
    int bitDepth = 8;
    bool interlaced = false;
    QList<QRgb> palette;
};

// The channels of a pixel in a picture of the colour type.
int pngChannels(int colourType);

// A PNG as libpng writes it, whose channel `channel` of the pixel at (x, y) holds
// sample(x, y, channel), at the layout's bit depth: any colour type and depth Qt cannot write.
QByteArray pngOfSamples(const PngLayout &layout, const std::function<quint16(int x, int y, int channel)> &sample);

// The PNG with its image data compressed anew as one stream that runs on past the last row with
// `extraZeros` zero bytes, split in chunks of 64 KiB, as a file made to hold its reader does: a
// gigabyte takes about a megabyte.
QByteArray withImageDataRunningOn(const QByteArray &png, qint64 extraZeros);

// A PNG chunk: its length, type, body and checksum.
QByteArray pngChunk(const QByteArray &type, const QByteArray &body);

// The PNG with `chunks` (whole chunks, as pngChunk() makes them) put in before its first image data
// chunk, or after its last one, just before its end.
QByteArray withPngChunks(const QByteArray &png, const QByteArray &chunks, bool beforePixels);

// The PNG with `chunks` put in before its first chunk of a type (say "PLTE").
QByteArray withPngChunksBefore(const QByteArray &png, const QByteArray &type, const QByteArray &chunks);

// A compressed text chunk, zTXt or iTXt (its compression flag set), whose text inflates to almost
// 8 MB of zeros, near the most libpng inflates of one chunk, from some 8 KB.
QByteArray zeroTextChunk(const QByteArray &type);

// An SVG of `layers` translucent squares, each over the whole of a side x side canvas: a renderer
// draws every one at the picture's size, over every pixel.
QByteArray layeredSvg(int side, int layers);

// An SVG that shows the JPEG (side x side) through a data URI, as Qt's renderer hands it to Qt's
// JPEG reader.
QByteArray svgShowing(const QByteArray &jpeg, int side);

// The bytes gzip makes of these (a compressed SVG, .svgz, of an SVG), through a file in `folder`;
// empty, with the reason in *error, when gzip failed.
QByteArray gzipped(const QString &folder, const QByteArray &bytes, QString *error = nullptr);

// An audio file whose format follows the path's extension (any case): mp3 (ID3v2.3), m4a (AAC in
// MP4 atoms), aac (raw ADTS; tags in an ID3v2 header in front, pictures left out), wav (ID3 chunk, or RIFF INFO with `infoTags`), aiff (ID3
// chunk), flac (Vorbis comment and PICTURE blocks), ogg (Vorbis comments), wma (ASF attributes).
// Returns false with the reason in *error.
bool makeAudio(const QString &path, const Tags &tags = {}, double seconds = 0.2, QString *error = nullptr);

// A WAV file whose tags are in its RIFF INFO chunk rather than in an ID3 chunk.
bool makeWavWithInfoTags(const QString &path, const Tags &tags, QString *error = nullptr);

// The eight formats the library plays, by extension.
QStringList formats();

// A 440 Hz tone without tags at folder/name.format, made by makeAudio(). Returns the path, or an
// empty text with *error filled when the encoder failed.
QString makeTone(const QString &folder, const QString &name, const QString &format, double seconds,
                 QString *error = nullptr);

// An Ogg Vorbis file that breaks after `seconds` of sound: a second, chained stream follows whose
// identification header names a Vorbis version no decoder knows (its page checksum is right, so
// only the decoder notices). It opens and starts playing; the decoder fails on reaching it.
bool makeBrokenAfter(const QString &path, double seconds, QString *error = nullptr);

// An MP3 of pink noise, which LAME encodes at a rate that keeps changing where the rate may vary.
struct NoiseMp3
{
    double seconds = 4.0;
    int sampleRate = 44100; // 32,000 to 48,000 Hz make MPEG-1, 16,000 to 24,000 MPEG-2, less MPEG-2.5
    double quietSeconds = 0.0; // digital silence in front of the noise
    bool varyingRate = true;   // LAME's VBR at quality 4, else a constant 128 kbit/s
    bool headerFrame = false;  // a Xing (or, at a constant rate, Info) frame in front of the audio
};

// Encodes it with LAME through ffmpeg, with no tags; false with the reason in *error.
bool makeNoiseMp3(const QString &path, const NoiseMp3 &noise, QString *error = nullptr);

// An MP3 made as GStreamer's lamemp3enc makes it at its defaults (a varying rate and no Xing
// frame), of `buffers` buffers of 1,024 samples of pink noise at 44,100 Hz.
bool makeLamemp3encMp3(const QString &path, int buffers, QString *error = nullptr);

// Two songs of a varying rate, each made by makeNoiseMp3 with its Xing frame, joined as `cat`
// joins them: the first one's Xing frame still tells only its own length.
bool makeJoinedMp3(const QString &path, double firstSeconds, double secondSeconds, QString *error = nullptr);

// An MP3 made by the lame command line, with a Xing frame and its LAME tag unless the options say
// otherwise (-t).
struct LameMp3
{
    double seconds = 3.0;
    int sampleRate = 44100;
    bool tone = false; // a 440 Hz sine, else pink noise
    QStringList options{QStringLiteral("-V"), QStringLiteral("4")}; // the rate: "-V 2", "-b 192"...
    QString title = {}; // where set, an ID3v2 tag in front and an ID3v1 tag after, as lame writes them
    bool cover = false; // a 500 x 500 JPEG cover in the ID3v2 tag (titled "Noise" where no title is set)
};
bool makeLameMp3(const QString &path, const LameMp3 &lame, QString *error = nullptr);

// An MPEG-1 layer II file made by twolame at the bit rate (kbit/s), of a 440 Hz tone: no header frame.
bool makeTwolameMp2(const QString &path, int sampleRate, int bitrate, double seconds, QString *error = nullptr);

// Track gain applied by mp3gain as users run it (-r -k): the audio stays, and an APE tag with its
// figures goes after the audio, in front of an ID3v1 tag.
bool applyMp3Gain(const QString &path, QString *error = nullptr);

// An APEv2 tag holding a title and a binary front cover of `coverSize` bytes, written onto the file
// by mutagen as a tagger writes it.
bool addApeCover(const QString &path, int coverSize, QString *error = nullptr);

// The MP3s joined by ffmpeg's concat demuxer with the frames copied, as `ffmpeg -f concat -c copy`
// does: one Xing or Info frame in front, with the counts of all the frames.
bool concatenateMp3s(const QString &path, const QStringList &parts, QString *error = nullptr);

// Two songs made by lame and tagged (a varying-rate one of noise, then a constant-rate one of a
// tone), each given track gain by mp3gain, joined as `cat` joins them.
bool makeGainedSongsJoined(const QString &path, double firstSeconds, double secondSeconds, QString *error = nullptr);

// MP3s of 20 s whose length GStreamer's parser does not tell: a varying rate with no header frame,
// where it estimates from the first frames; and two songs of 12 and 8 s joined with the first one's
// Xing frame kept (makeJoinedMp3, or makeGainedSongsJoined), where it takes the first one's.
enum class UntoldLengthMp3 { varyingRate, joined, joinedAfterMp3gain };
bool makeUntoldLengthMp3(const QString &path, UntoldLengthMp3 kind, QString *error = nullptr);

// The seconds of audio ffmpeg decodes from an MP3's frames, whatever rates they change to, the
// encoder's delay and padding included, or -1.
double mp3DecodedSeconds(const QString &path, QString *error = nullptr);

// The audio frames ffmpeg's reader finds in an MP3 (a Xing or Info frame is none), or -1.
qint64 mp3AudioFrames(const QString &path, QString *error = nullptr);

// The whole of a file, or nothing where it cannot be read.
QByteArray readFile(const QString &path);

// Writes bytes to a file, making its folder.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace AudioFixtures
