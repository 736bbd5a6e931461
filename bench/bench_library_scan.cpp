// A full scan of a generated library (2,000 files in the eight formats, 200 albums of ten songs,
// each album with its own cover) against a plain loop of TagLib reads over the same files.
// Prints files per second for both, their ratio, and the memory the scan holds as it goes.
#include "AudioFixtures.h"
#include "MusicFileScanner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int fileCount = 2000;
constexpr int songsPerAlbum = 10;

struct Library
{
    QTemporaryDir root;
    QString music() const { return root.path() + QStringLiteral("/Music"); }
    QStringList files;
};

Library *library = nullptr;
double scanFilesPerSecond = 0;
double loopFilesPerSecond = 0;

TagLib::ByteVector bytes(const QByteArray &data)
{
    return TagLib::ByteVector(data.constData(), uint(data.size()));
}

TagLib::FLAC::Picture *flacPicture(const QByteArray &jpeg)
{
    auto *picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setData(bytes(jpeg));
    return picture;
}

TagLib::ID3v2::AttachedPictureFrame *apic(const QByteArray &jpeg)
{
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setMimeType("image/jpeg");
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setPicture(bytes(jpeg));
    return frame;
}

// The album's picture in the format's own picture tag.
void addPicture(TagLib::File *file, const QByteArray &jpeg)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        mpeg->ID3v2Tag(true)->addFrame(apic(jpeg));
    else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        wav->ID3v2Tag()->addFrame(apic(jpeg));
    else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
        aiff->tag()->addFrame(apic(jpeg));
    else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file))
        mp4->tag()->setItem("covr", TagLib::MP4::CoverArtList().append(
                                        TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, bytes(jpeg))));
    else if (auto *asf = dynamic_cast<TagLib::ASF::File *>(file)) {
        TagLib::ASF::Picture picture;
        picture.setMimeType("image/jpeg");
        picture.setType(TagLib::ASF::Picture::FrontCover);
        picture.setPicture(bytes(jpeg));
        asf->tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file))
        flac->addPicture(flacPicture(jpeg));
    else if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file))
        vorbis->tag()->addPicture(flacPicture(jpeg));
}

// Eight small files made once by the encoders, then copied and tagged through TagLib. Raw ADTS
// has no tag container, so the aac copies stay untagged.
bool generate(Library &target)
{
    const QStringList formats{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("wav"),
                              QStringLiteral("aiff"), QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("wma")};
    const QString templates = target.root.path() + QStringLiteral("/templates");
    for (const QString &format : formats) {
        QString error;
        if (!AudioFixtures::makeAudio(templates + QStringLiteral("/t.") + format, {}, 0.3, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    for (int i = 0; i < fileCount; ++i) {
        const int album = i / songsPerAlbum;
        const QString format = formats.at(i % formats.size());
        const QString path = target.music() + QStringLiteral("/Artist %1/Album %2/%3 Song.%4")
                                                  .arg(album % 40).arg(album).arg(i % songsPerAlbum + 1).arg(format);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFile::copy(templates + QStringLiteral("/t.") + format, path))
            return false;
        target.files << path;
        if (format == QLatin1String("aac"))
            continue;
        TagLib::FileRef file(QFile::encodeName(path).constData());
        if (file.isNull())
            return false;
        TagLib::PropertyMap properties;
        properties.replace("TITLE", TagLib::String(("Song " + std::to_string(i)).c_str()));
        properties.replace("ARTIST", TagLib::String(("Artist " + std::to_string(album % 40)).c_str()));
        properties.replace("ALBUM", TagLib::String(("Album " + std::to_string(album)).c_str()));
        properties.replace("TRACKNUMBER", TagLib::String(std::to_string(i % songsPerAlbum + 1).c_str()));
        properties.replace("DATE", TagLib::String("2015"));
        properties.replace("GENRE", TagLib::String("Rock"));
        file.file()->setProperties(properties);
        addPicture(file.file(), AudioFixtures::jpegImage(QColor::fromHsv(album * 360 / 200 % 360, 200, 200), 300));
        if (!file.save())
            return false;
    }
    return true;
}

long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void removeCovers()
{
    MusicFileScanner scanner;
    QDir(scanner.coverCacheDirectory()).removeRecursively();
}

// The plain loop: open each file with TagLib and read what a song needs.
void BM_PlainTagLibLoop(benchmark::State &state)
{
    qint64 read = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (const QString &path : library->files) {
            TagLib::FileRef file(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
            if (file.isNull())
                continue;
            benchmark::DoNotOptimize(file.tag()->title());
            benchmark::DoNotOptimize(file.tag()->artist());
            benchmark::DoNotOptimize(file.tag()->album());
            benchmark::DoNotOptimize(file.audioProperties() ? file.audioProperties()->lengthInMilliseconds() : 0);
            ++read;
        }
    }
    loopFilesPerSecond = double(library->files.size()) * double(state.iterations()) / (timer.nsecsElapsed() / 1e9);
    state.counters["files_per_second"] = loopFilesPerSecond;
    state.counters["files_opened"] = double(read) / double(state.iterations());
}

// The scanner over the same folder; the first iteration writes the 200 covers, later ones reuse them.
void BM_FullScan(benchmark::State &state)
{
    removeCovers();
    qint64 songs = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        MusicFileScanner scanner;
        const long before = residentKiB();
        QList<long> growth;
        const QList<Song> result = scanner.scanMusicFiles(library->music(), [&](qint64 processed, qint64) {
            if (processed % 500 == 0)
                growth << residentKiB() - before;
        });
        songs = result.size();
        state.counters["kib_after_500"] = double(growth.value(0));
        state.counters["kib_after_1000"] = double(growth.value(1));
        state.counters["kib_after_1500"] = double(growth.value(2));
        state.counters["kib_after_2000"] = double(growth.value(3));
    }
    scanFilesPerSecond = double(library->files.size()) * double(state.iterations()) / (timer.nsecsElapsed() / 1e9);
    state.counters["files_per_second"] = scanFilesPerSecond;
    state.counters["songs"] = double(songs);
}

} // namespace

BENCHMARK(BM_PlainTagLibLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The scanner's console lines would drown the report.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    Library generated;
    std::fprintf(stderr, "generating %d files...\n", fileCount);
    if (!generate(generated))
        return 1;
    library = &generated;

    benchmark::Initialize(&argc, argv);
    const int saved = dup(STDOUT_FILENO);
    std::fflush(stdout);
    freopen("/dev/null", "w", stdout);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    std::printf("plain TagLib loop: %.0f files/s\nfull scan: %.0f files/s\nratio (loop / scan): %.2f (target <= 2.0)\n",
                loopFilesPerSecond, scanFilesPerSecond, scanFilesPerSecond > 0 ? loopFilesPerSecond / scanFilesPerSecond : 0.0);
    return 0;
}
