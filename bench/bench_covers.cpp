// The memory that covers cost, by the size of the picture: a song playing with its cover in the
// player bar, the lyrics panel and the panel's blurred backdrop (covers of 1000, 4000 and 6000
// pixels square), and the album grid scrolled through 200 albums with 40 cells alive at a time
// (covers of 1000 and 3000 pixels square). Each view decodes through the loaders and the image
// provider as the app's views do; the images the provider hands out are kept, as the views'
// textures are. It must stay flat in the picture's size. And the scan that stores the covers, with
// one song whose cover is costly to decode, or only claims to be; covers of many scans, by
// themselves and in a scan; and scans with a PNG cover of compressed text chunks, of repeated
// chunks, or whose compressed image data runs on past its rows.
//
// Counters (KiB): held_KiB is the decoded bytes the views hold at the end, growth_KiB the resident
// memory gained, peak_KiB the highest resident memory above the start while decoding or scanning.

#include "AudioFixtures.h"
#include "CoverImageLoader.h"
#include "CoverImageProvider.h"
#include "CoverTranscoder.h"
#include "MusicFileScanner.h"
#include "Paths.h"
#include "QtMessageCount.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMap>
#include <QProcess>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <malloc.h>

namespace {

long statusKiB(const std::string &wanted)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

long residentKiB()
{
    malloc_trim(0);
    return statusKiB("VmRSS:");
}

// Starts the peak resident memory again from the present.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A cover as the scan writes them: a JPEG of the picture's own size in the cover folder.
QString coverOfSide(int side)
{
    const QString name = QStringLiteral("bars-%1.jpg").arg(side);
    const QString path = Paths::coversFolder() + QLatin1Char('/') + name;
    if (!QFile::exists(path)) {
        QDir().mkpath(Paths::coversFolder());
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                           QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("smptebars=size=%1x%1").arg(side),
                           QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("3"),
                           path});
    }
    return name;
}

// Reads a cover for a frame of `shown` as the views' loaders do and answers its provider URL
// (empty when nothing came).
QUrl loadCover(const QString &name, const QSizeF &shown, bool cached)
{
    QObject context;
    QUrl url;
    bool done = false;
    const auto reader = cached ? &CoverImageLoader::readCached : &CoverImageLoader::read;
    if (!reader(name, shown, false, &context, [&](const DecodedCover &cover) {
            url = CoverImageProvider::put(cover);
            done = true;
        }))
        return {};
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 30000) {
        QThreadPool::globalInstance()->waitForDone(10);
        QCoreApplication::processEvents();
    }
    return url;
}

qsizetype bytesOf(const QList<QImage> &images)
{
    qsizetype bytes = 0;
    for (const QImage &image : images)
        bytes += image.sizeInBytes();
    return bytes;
}

// The player bar (50), the lyrics panel (280) and its backdrop, for a song whose cover is
// side x side.
void BM_PlayingSongCover(benchmark::State &state)
{
    const QString name = coverOfSide(int(state.range(0)));
    CoverImageProvider provider;
    for (auto _ : state) {
        const long before = residentKiB();
        resetPeak();
        const QUrl bar = loadCover(name, QSizeF(50, 50), false);
        if (bar.isEmpty()) {
            state.SkipWithError("the cover did not decode");
            return;
        }
        const QString key = bar.path().mid(1);
        QList<QImage> drawn;
        drawn << provider.requestImage(key + QStringLiteral("/0.08"), nullptr, QSize(50, 50));
        drawn << provider.requestImage(key + QStringLiteral("/0.0428"), nullptr, QSize(280, 280));
        drawn << provider.requestImage(key + QStringLiteral("/0/blur"), nullptr, QSize(640, 400));
        const long peak = statusKiB("VmHWM:");
        const long after = residentKiB();
        state.counters["held_KiB"] = double(bytesOf(drawn) + CoverImageProvider::image(bar).sizeInBytes()) / 1024;
        state.counters["growth_KiB"] = double(after - before);
        state.counters["peak_KiB"] = double(peak - before);
        CoverImageProvider::release(bar);
    }
}
BENCHMARK(BM_PlayingSongCover)->Arg(1000)->Arg(4000)->Arg(6000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The album grid scrolled from the first album to the last, 40 cells alive at a time, each with
// a cover file of its own; the cover cache keeps what it may.
void BM_AlbumGridScrolled(benchmark::State &state)
{
    const int side = int(state.range(0));
    const QString source = Paths::coversFolder() + QLatin1Char('/') + coverOfSide(side);
    constexpr int albums = 200, alive = 40;
    QStringList names;
    for (int album = 0; album < albums; ++album) {
        const QString name = QStringLiteral("album-%1-%2.jpg").arg(side).arg(album);
        QFile::copy(source, Paths::coversFolder() + QLatin1Char('/') + name);
        names << name;
    }
    CoverImageProvider provider;
    for (auto _ : state) {
        CoverImageCache::clear();
        const long before = residentKiB();
        resetPeak();
        QList<QUrl> cells;
        QList<QImage> drawn;
        for (const QString &name : names) {
            const QUrl url = loadCover(name, QSizeF(120, 120), true);
            if (url.isEmpty()) {
                state.SkipWithError("a cover did not decode");
                return;
            }
            cells << url;
            drawn << provider.requestImage(url.path().mid(1) + QStringLiteral("/0.0667"), nullptr, QSize(120, 120));
            // A cell scrolled out of sight lets go of its cover and its texture.
            if (cells.size() > alive) {
                CoverImageProvider::release(cells.takeFirst());
                drawn.removeFirst();
            }
        }
        const long peak = statusKiB("VmHWM:");
        qsizetype held = bytesOf(drawn);
        for (const QUrl &cell : cells)
            held += CoverImageProvider::image(cell).sizeInBytes();
        const long after = residentKiB();
        state.counters["held_KiB"] = double(held) / 1024;
        state.counters["growth_KiB"] = double(after - before);
        state.counters["peak_KiB"] = double(peak - before);
        for (const QUrl &cell : cells)
            CoverImageProvider::release(cell);
    }
}
BENCHMARK(BM_AlbumGridScrolled)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A music folder of five songs of their own albums with covers of 1000 pixels square, and a sixth
// song whose cover is, by `sixth`: 0 none (no sixth song), 1 a progressive JPEG of a few KB whose
// header declares 10000 x 10000, 2 a genuine 4000 x 4000 progressive JPEG without chroma
// subsampling, 3 a genuine 6000 x 6000 baseline JPEG.
QString musicFolder(int sixth)
{
    const QString folder = BenchSupport::temporaryAppData().filePath(QStringLiteral("Music-%1").arg(sixth));
    const QString pictures = folder + QStringLiteral("-pictures");
    if (QDir(folder).exists() || !QDir().mkpath(pictures))
        return folder;
    AudioFixtures::Tags tags;
    tags.artist = QStringLiteral("Ordinary");
    for (int album = 0; album < 5; ++album) {
        tags.title = tags.album = QStringLiteral("Album %1").arg(album);
        tags.picture = AudioFixtures::makePicture(pictures + QStringLiteral("/cover-%1.jpg").arg(album),
                                                  QStringLiteral("smptebars=size=1000x1000"),
                                                  QStringLiteral("yuvj420p"));
        AudioFixtures::makeAudio(folder + QStringLiteral("/song-%1.mp3").arg(album), tags);
    }
    if (sixth == 1)
        tags.picture = AudioFixtures::withJpegFrameSize(
            AudioFixtures::makePicture(pictures + QStringLiteral("/small.jpg"), QStringLiteral("smptebars=size=96x64"),
                                       QStringLiteral("yuvj420p"), true),
            10000, 10000);
    else if (sixth == 2)
        tags.picture = AudioFixtures::makePicture(pictures + QStringLiteral("/progressive.jpg"),
                                                  QStringLiteral("smptebars=size=4000x4000"),
                                                  QStringLiteral("yuvj444p"), true);
    else if (sixth == 3)
        tags.picture = AudioFixtures::makePicture(pictures + QStringLiteral("/baseline.jpg"),
                                                  QStringLiteral("smptebars=size=6000x6000"),
                                                  QStringLiteral("yuvj420p"));
    if (sixth > 0) {
        tags.title = tags.artist = tags.album = QStringLiteral("Sixth");
        AudioFixtures::makeAudio(folder + QStringLiteral("/sixth.mp3"), tags);
    }
    return folder;
}

// The scan of the music folder above, its covers stored anew each time: the peak must not follow
// what a cover's header claims. placeholders counts the songs left with "default_album".
void BM_ScanPeakBySixthCover(benchmark::State &state)
{
    const QString folder = musicFolder(int(state.range(0)));
    for (auto _ : state) {
        QDir covers(Paths::coversFolder());
        for (const QString &name : covers.entryList({QStringLiteral("Ordinary_*"), QStringLiteral("Sixth_*")}))
            covers.remove(name);
        const long before = residentKiB();
        resetPeak();
        MusicFileScanner scanner;
        const QList<Song> songs = scanner.scanMusicFiles(folder);
        const long peak = statusKiB("VmHWM:");
        if (songs.size() != (state.range(0) > 0 ? 6 : 5)) {
            state.SkipWithError("a song was not read");
            return;
        }
        state.counters["peak_KiB"] = double(peak - before);
        state.counters["placeholders"] = double(std::count_if(songs.cbegin(), songs.cend(), [](const Song &song) {
            return song.coverImagePath() == Song::defaultCover;
        }));
    }
}
BENCHMARK(BM_ScanPeakBySixthCover)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// Progressive JPEGs that cost one pass over their blocks a scan, by `picture`: 0 a genuine 4096 x
// 4096 one (jpegtran's ten scans), 1 the same with 1,737 scans more that carry nothing (70 KB more),
// 2 with 24,987 more (1 MB in all), 3 a genuine grey 8000 x 8000 one, near the most blocks a cover
// may have (Qt's writer), 4 the same with as many such scans as fit in 1 MB, 5 the second with a
// stray byte after its start marker, which libjpeg skips. And SVGs, which cost what they draw: 6
// one of 2,000 translucent squares over a 4000 x 4000 canvas (136 KB), 7 one that shows the second
// at 4096 x 4096.
QByteArray manyScanPicture(int picture)
{
    static QMap<int, QByteArray> made;
    if (made.contains(picture))
        return made.value(picture);
    if (picture >= 5) {
        QByteArray bytes;
        if (picture == 6)
            bytes = AudioFixtures::layeredSvg(4000, 2000);
        else if (const QByteArray jpeg = manyScanPicture(2); !jpeg.isEmpty())
            bytes = picture == 5 ? QByteArray(jpeg).insert(2, '\0') : AudioFixtures::svgShowing(jpeg, 4096);
        made.insert(picture, bytes);
        return bytes;
    }
    const QString folder = BenchSupport::temporaryAppData().filePath(QStringLiteral("scans"));
    QDir().mkpath(folder);
    QByteArray jpeg;
    if (picture < 3) {
        static const int more[] = {0, 1737, 24987};
        jpeg = AudioFixtures::makePicture(folder + QStringLiteral("/colour.jpg"), QStringLiteral("smptebars=size=4096x4096"),
                                          QStringLiteral("yuvj420p"), true);
        if (!jpeg.isEmpty() && more[picture] > 0)
            jpeg = AudioFixtures::withEmptyScans(jpeg, more[picture]);
    } else {
        // ffmpeg writes grey pictures with three components; Qt's writer keeps one.
        QImage grey(8000, 8000, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y)
            std::memset(grey.scanLine(y), (y / 512) * 16, size_t(grey.bytesPerLine()));
        QBuffer buffer(&jpeg);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        if (!writer.write(grey))
            jpeg.clear();
        if (!jpeg.isEmpty() && picture == 4) {
            const qsizetype oneScan = AudioFixtures::withEmptyScans(jpeg, 1).size() - AudioFixtures::withEmptyScans(jpeg, 0).size();
            jpeg = AudioFixtures::withEmptyScans(jpeg, int((1024 * 1024 - jpeg.size()) / oneScan));
        }
    }
    made.insert(picture, jpeg);
    return jpeg;
}

// One cover of those above made into the stored JPEG: what its empty scans add must stay small
// beside what the picture itself costs. outcome: 0 transcoded, 2 refused as too costly.
void BM_TranscodeByScans(benchmark::State &state)
{
    const QByteArray picture = manyScanPicture(int(state.range(0)));
    if (picture.isEmpty()) {
        state.SkipWithError("the picture could not be made");
        return;
    }
    CoverTranscoder::Outcome outcome{};
    for (auto _ : state)
        outcome = CoverTranscoder::toJpeg(picture, 80).outcome;
    state.counters["file_KiB"] = double(picture.size()) / 1024;
    state.counters["outcome"] = double(int(outcome));
}
BENCHMARK(BM_TranscodeByScans)->DenseRange(0, 5)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A folder of three ordinary songs and one, "<name>.mp3", whose cover is the picture; made once.
QString folderWithCover(const QString &name, const QByteArray &picture)
{
    const QString folder = BenchSupport::temporaryAppData().filePath(name);
    if (!QDir(folder).exists()) {
        AudioFixtures::Tags tags;
        tags.artist = QStringLiteral("Ordinary");
        for (int album = 0; album < 3; ++album) {
            tags.title = tags.album = QStringLiteral("Album %1").arg(album);
            AudioFixtures::makeAudio(folder + QStringLiteral("/song-%1.mp3").arg(album), tags);
        }
        tags.title = tags.artist = tags.album = name;
        tags.picture = picture;
        AudioFixtures::makeAudio(folder + QLatin1Char('/') + name + QStringLiteral(".mp3"), tags);
    }
    return folder;
}

// The scan of the folder, its covers stored anew each time.
void scanFolderWithCover(benchmark::State &state, const QString &name, const QByteArray &picture)
{
    if (picture.isEmpty()) {
        state.SkipWithError("the picture could not be made");
        return;
    }
    const QString folder = folderWithCover(name, picture);
    for (auto _ : state) {
        state.PauseTiming();
        QDir covers(Paths::coversFolder());
        for (const QString &stored : covers.entryList({QStringLiteral("Ordinary_*"), name + QStringLiteral("_*")}))
            covers.remove(stored);
        state.ResumeTiming();
        MusicFileScanner scanner;
        QtMessageCount messages;
        const QList<Song> songs = scanner.scanMusicFiles(folder);
        state.counters["messages"] = messages.messages();
        if (songs.size() != 4) {
            state.SkipWithError("a song was not read");
            return;
        }
        state.counters["placeholders"] = double(std::count_if(songs.cbegin(), songs.cend(), [](const Song &song) {
            return song.coverImagePath() == Song::defaultCover;
        }));
    }
}

// The scan of a folder of three ordinary songs and one whose cover is one of those above (0 to 2,
// and 5 to 7).
void BM_ScanByCoverScans(benchmark::State &state)
{
    const int picture = int(state.range(0));
    scanFolderWithCover(state, QStringLiteral("Scans-%1").arg(picture), manyScanPicture(picture));
}
BENCHMARK(BM_ScanByCoverScans)->DenseRange(0, 2)->DenseRange(5, 7)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// PNG covers of compressed text chunks, each inflating to almost 8 MB of zeros from 8 KB, by
// `picture`: 0 a 1 x 1 picture with 200 zTXt chunks before its image data (1.5 MB), 1 the same with
// 200 compressed iTXt chunks, 2 an interlaced one (which Qt's reader decodes) with 200 zTXt chunks
// after its image data, 3 the first with 998 zTXt chunks (7.7 MB).
QByteArray textChunkPicture(int picture)
{
    static const int counts[] = {200, 200, 200, 998};
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::darkCyan);
    const QByteArray png = picture == 2 ? AudioFixtures::interlacedPng(pixel) : AudioFixtures::pngImage(Qt::darkCyan, 1);
    const QByteArray chunk = AudioFixtures::zeroTextChunk(picture == 1 ? "iTXt" : "zTXt");
    return AudioFixtures::withPngChunks(png, chunk.repeated(counts[picture]), picture != 2);
}

// The scan of a folder of three ordinary songs and one whose cover is one of those above: the text
// must cost no more than the bytes it takes. placeholders counts the songs left with "default_album".
void BM_ScanByTextChunks(benchmark::State &state)
{
    const int picture = int(state.range(0));
    scanFolderWithCover(state, QStringLiteral("Text-%1").arg(picture), textChunkPicture(picture));
}
BENCHMARK(BM_ScanByTextChunks)->DenseRange(0, 3)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Interlaced 64 x 64 PNG covers (Qt's reader decodes them) with a million chunks each of which
// libpng would pass over with a warning, by `picture`: 0 grey with a million two-byte tRNS chunks
// before its image data (14 MB), 1 the same after its image data, 2 RGB and 3 palette with a tRNS
// chunk of their kind a million times before it, 4 grey with a million PLTE chunks after it.
QByteArray repeatedChunkPicture(int picture)
{
    QImage grey(64, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar(x * 2 + y);
    QImage image = grey;
    // A level, or a colour, that no pixel has.
    QByteArray chunk = AudioFixtures::pngChunk("tRNS", QByteArray("\0\xFF", 2));
    if (picture == 2) {
        image = grey.convertToFormat(QImage::Format_RGB32);
        chunk = AudioFixtures::pngChunk("tRNS", QByteArray("\0\xFF", 2).repeated(3));
    } else if (picture == 3) {
        image = grey.convertToFormat(QImage::Format_Indexed8);
        chunk = AudioFixtures::pngChunk("tRNS", QByteArray(1, '\xFF'));
    } else if (picture == 4) {
        chunk = AudioFixtures::pngChunk("PLTE", QByteArray(12, '\x10'));
    }
    const bool before = picture != 1 && picture != 4;
    return AudioFixtures::withPngChunks(AudioFixtures::interlacedPng(image), chunk.repeated(1'000'000), before);
}

// The scan of a folder of three ordinary songs and one whose cover is one of those above: the
// chunks must cost no more than the bytes they take, and print nothing. messages counts Qt's.
void BM_ScanByRepeatedChunks(benchmark::State &state)
{
    const int picture = int(state.range(0));
    scanFolderWithCover(state, QStringLiteral("Repeated-%1").arg(picture), repeatedChunkPicture(picture));
}
BENCHMARK(BM_ScanByRepeatedChunks)->DenseRange(0, 4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// 64 x 64 grey PNG covers by `picture`: 0 as an encoder writes it, 1 the same interlaced (Qt's
// reader decodes it), 2 and 3 the same with their compressed image data running on past the rows
// with 2 GiB of zeros (2 MB of file).
QByteArray runOnPicture(int picture)
{
    AudioFixtures::PngLayout layout;
    layout.width = layout.height = 64;
    layout.interlaced = picture % 2 == 1;
    const QByteArray png = AudioFixtures::pngOfSamples(layout, [](int x, int y, int) {
        return quint16(x >= 16 && x < 48 && y >= 16 && y < 48 ? 60 : 255);
    });
    return picture < 2 ? png : AudioFixtures::withImageDataRunningOn(png, qint64(2) << 30);
}

// The scan of a folder of three ordinary songs and one whose cover is one of those above: the zeros
// past the rows must cost nothing.
void BM_ScanByRunOnImageData(benchmark::State &state)
{
    const int picture = int(state.range(0));
    scanFolderWithCover(state, QStringLiteral("RunOn-%1").arg(picture), runOnPicture(picture));
}
BENCHMARK(BM_ScanByRunOnImageData)->DenseRange(0, 3)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::ofstream report = BenchSupport::silenceAppConsole();
    BenchSupport::temporaryAppData();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    BenchSupport::initializeWithMedians(argc, argv, 1);
    BenchSupport::runSpecifiedBenchmarks(report);
    benchmark::Shutdown();
    return 0;
}
