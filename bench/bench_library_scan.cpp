// The library's full scan against a plain loop that does the same work by hand: the same tag
// reads and the same cover encodes (one JPEG per album name), then the song list written to disk;
// the scan of MP3s whose length is counted from their frames against MP3s whose is not; and a
// launch from the library cache, whose rescan finds the folder as cached or one file gone.
// Libraries of 200, 2,000 and 20,000 files: 2,000 files in the eight formats are generated (200
// albums of ten songs, each album with its own cover); the 200 are hard links to the first 200
// of them and the 20,000 ten hard-linked copies of all of them (same tags, so the same 200
// covers). Every file is read once before timing: the page cache is warm for both sides.
// The cover folder is emptied before every iteration with the timer paused, so each iteration
// encodes its covers. Times are divided by the files actually opened (the plain loop's TagLib
// does not open raw ADTS .aac files; the scan does).
#include "AudioFixtures.h"
#include "DataManager.h"
#include "LibraryCache.h"
#include "MusicFileScanner.h"
#include "SecurityScopeManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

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
#include <map>
#include <sys/stat.h>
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
// Library folders by size, and the files in each.
std::map<int, QString> folders;
std::map<int, QStringList> filesOfSize;
// Nanoseconds per opened file, by side and size, for the closing ratio lines.
std::map<int, double> loopNsPerFile;
std::map<int, double> scanNsPerFile;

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

QString coverFolder()
{
    return QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Quavermill/Documents/MusicCovers");
}

void removeCovers()
{
    QDir(coverFolder()).removeRecursively();
    QDir().mkpath(coverFolder());
}

// Hard links: a large library at no cost of disk or generation time.
bool linkTree(const QStringList &sources, const QString &from, const QString &to, QStringList &linked)
{
    for (const QString &source : sources) {
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            return false;
        linked << target;
    }
    return true;
}

bool makeSizes(const Library &base)
{
    const QString root = base.root.path();
    folders[2000] = base.music();
    filesOfSize[2000] = base.files;
    QStringList small;
    if (!linkTree(base.files.mid(0, 200), base.music(), root + QStringLiteral("/Music200"), small))
        return false;
    folders[200] = root + QStringLiteral("/Music200");
    filesOfSize[200] = small;
    QStringList large;
    for (int copy = 0; copy < 10; ++copy) {
        if (!linkTree(base.files, base.music(), root + QStringLiteral("/Music20000/copy%1").arg(copy), large))
            return false;
    }
    folders[20000] = root + QStringLiteral("/Music20000");
    filesOfSize[20000] = large;
    return true;
}

// Reads every file once, so that both sides start from a warm page cache.
void warmPageCache(const QStringList &files)
{
    QByteArray sink;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sink = file.readAll();
    }
    benchmark::DoNotOptimize(sink);
}

QByteArray pictureOf(TagLib::File *file)
{
    const auto toBytes = [](const TagLib::ByteVector &v) { return QByteArray(v.data(), qsizetype(v.size())); };
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file); mpeg && mpeg->hasID3v2Tag()) {
        const auto frames = mpeg->ID3v2Tag()->frameListMap()["APIC"];
        if (!frames.isEmpty())
            return toBytes(static_cast<TagLib::ID3v2::AttachedPictureFrame *>(frames.front())->picture());
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file); wav && wav->hasID3v2Tag()) {
        const auto frames = wav->ID3v2Tag()->frameListMap()["APIC"];
        if (!frames.isEmpty())
            return toBytes(static_cast<TagLib::ID3v2::AttachedPictureFrame *>(frames.front())->picture());
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file); aiff && aiff->hasID3v2Tag()) {
        const auto frames = aiff->tag()->frameListMap()["APIC"];
        if (!frames.isEmpty())
            return toBytes(static_cast<TagLib::ID3v2::AttachedPictureFrame *>(frames.front())->picture());
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file); mp4 && mp4->tag() && mp4->tag()->contains("covr")) {
        const auto art = mp4->tag()->item("covr").toCoverArtList();
        if (!art.isEmpty())
            return toBytes(art.front().data());
    } else if (auto *asf = dynamic_cast<TagLib::ASF::File *>(file); asf && asf->tag()) {
        const auto &map = asf->tag()->attributeListMap();
        if (map.contains("WM/Picture") && !map["WM/Picture"].isEmpty())
            return toBytes(map["WM/Picture"].front().toPicture().picture());
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file); flac && !flac->pictureList().isEmpty()) {
        return toBytes(flac->pictureList().front()->data());
    } else if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file); vorbis && vorbis->tag()
               && !vorbis->tag()->pictureList().isEmpty()) {
        return toBytes(vorbis->tag()->pictureList().front()->data());
    }
    return {};
}

QString text(const TagLib::String &value)
{
    return QString::fromStdString(value.to8Bit(true));
}

// The same work by hand: every file's tags and duration through TagLib, one JPEG per album name
// (decoded and encoded as the scan does), then the song list written as one JSON document.
qint64 plainLoop(const QStringList &files, const QString &cachePath)
{
    QSet<QString> coversDone;
    QJsonArray songs;
    qint64 opened = 0;
    for (const QString &path : files) {
        TagLib::FileRef file(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
        if (file.isNull() || !file.file()->isValid())
            continue;
        ++opened;
        const TagLib::Tag *tag = file.tag();
        QJsonObject song;
        song.insert(QStringLiteral("title"), text(tag->title()));
        song.insert(QStringLiteral("artist"), text(tag->artist()));
        song.insert(QStringLiteral("album"), text(tag->album()));
        song.insert(QStringLiteral("trackNumber"), qint64(tag->track()));
        song.insert(QStringLiteral("year"), qint64(tag->year()));
        song.insert(QStringLiteral("genre"), text(tag->genre()));
        song.insert(QStringLiteral("duration"), file.audioProperties()->lengthInMilliseconds() / 1000.0);
        song.insert(QStringLiteral("filePath"), path);
        const QByteArray picture = pictureOf(file.file());
        QString cover = QStringLiteral("default_album");
        if (!picture.isEmpty()) {
            cover = MusicFileScanner::coverFileName(text(tag->artist()), text(tag->album()));
            const QString location = coverFolder() + QLatin1Char('/') + cover;
            if (!coversDone.contains(cover) && !QFileInfo::exists(location)) {
                const auto jpeg = MusicFileScanner::jpegData(QImage::fromData(picture), 0.8);
                QFile out(location);
                if (jpeg && out.open(QIODevice::WriteOnly))
                    out.write(*jpeg);
                coversDone.insert(cover);
            }
        }
        song.insert(QStringLiteral("coverImagePath"), cover);
        songs.append(song);
    }
    QSaveFile cache(cachePath);
    if (cache.open(QIODevice::WriteOnly)) {
        cache.write(QJsonDocument(songs).toJson(QJsonDocument::Compact));
        cache.commit();
    }
    return opened;
}

void BM_PlainLoop(benchmark::State &state)
{
    const int size = int(state.range(0));
    const QStringList &files = filesOfSize[size];
    warmPageCache(files);
    const QString cachePath = library->root.path() + QStringLiteral("/plain-library.json");
    qint64 opened = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeCovers();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        opened = plainLoop(files, cachePath);
        seconds += timer.nsecsElapsed() / 1e9;
    }
    loopNsPerFile[size] = seconds * 1e9 / double(state.iterations()) / double(qMax<qint64>(opened, 1));
    state.counters["files_opened"] = double(opened);
    state.counters["us_per_opened_file"] = loopNsPerFile[size] / 1000.0;
    state.SetLabel("page cache warm");
}

// The library manager's full scan of the folder, from the start of the scan to the songs
// published and the library cache on disk, once per iteration. Answers the songs it published.
qint64 timeFullScans(benchmark::State &state, const QString &folder, double &seconds)
{
    DataManager manager(SecurityScopeManager::shared());
    manager.setMusicFolder(QUrl::fromLocalFile(folder));
    while (manager.musicFolderPathText() != folder)
        QCoreApplication::processEvents();
    qint64 songs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeCovers();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        manager.performFullScan([&done](const std::optional<MusicScanError> &) { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        seconds += timer.nsecsElapsed() / 1e9;
        songs = manager.loadedSongs().size();
    }
    return songs;
}

// The app's own path over the generated library.
void BM_FullScan(benchmark::State &state)
{
    const int size = int(state.range(0));
    warmPageCache(filesOfSize[size]);
    double seconds = 0;
    const qint64 songs = timeFullScans(state, folders[size], seconds);
    scanNsPerFile[size] = seconds * 1e9 / double(state.iterations()) / double(qMax<qint64>(songs, 1));
    state.counters["files_opened"] = double(songs);
    state.counters["us_per_opened_file"] = scanNsPerFile[size] / 1000.0;
    state.SetLabel("page cache warm");
}

// A launch with a cache of the folder: construction to the end of the rescan that follows the
// cache load. `gone` adds one entry for a file the folder no longer holds, so the rescan's result
// differs from the published list; otherwise the cache is exactly what a full scan wrote.
enum CachedLibrary { unchanged, oneFileGone };

// Makes the folder the one a launch restores.
void chooseFolder(const QString &folder)
{
    auto &keeper = SecurityScopeManager::shared();
    keeper.setMusicFolder(QUrl::fromLocalFile(folder));
    while (keeper.musicFolderURL().toLocalFile() != folder)
        QCoreApplication::processEvents();
}

// The songs a full scan of the folder publishes; it leaves the cover cache filled.
QList<Song> scannedLibrary(const QString &folder)
{
    static std::map<QString, QList<Song>> scanned;
    if (!scanned.count(folder)) {
        chooseFolder(folder);
        DataManager manager(SecurityScopeManager::shared());
        QCoreApplication::removePostedEvents(&manager, QEvent::MetaCall); // no automatic load here
        bool done = false;
        manager.performFullScan([&done](const std::optional<MusicScanError> &) { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        scanned[folder] = manager.loadedSongs();
    }
    return scanned[folder];
}

// The file behind the path: a save puts a new one in place.
ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

void BM_CachedStart(benchmark::State &state)
{
    const int size = int(state.range(0));
    const auto kind = CachedLibrary(state.range(1));
    const QString folder = folders[size];
    warmPageCache(filesOfSize[size]);
    QList<Song> cached = scannedLibrary(folder);
    chooseFolder(folder);
    if (kind == oneFileGone)
        cached.append(Song(QStringLiteral("Gone"), QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2015,
                           QStringLiteral("Rock"), 0.3, folder + QStringLiteral("/gone.mp3"), Song::defaultCover));
    const LibraryCache cache;
    double seconds = 0;
    double finishSeconds = 0;
    qint64 publications = 0;
    qint64 cacheWrites = 0;
    qint64 published = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString error;
        if (!cache.save(cached, folder, &error)) {
            state.SkipWithError("the cache could not be written");
            return;
        }
        const ino_t written = inodeOf(cache.libraryPath());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        DataManager manager(SecurityScopeManager::shared());
        // The main thread's share at the end: from the last progress text to the completed status.
        qint64 lastProgressAt = -1;
        QObject::connect(&manager, &DataManager::loadedSongsChanged, [&publications] { ++publications; });
        QObject::connect(&manager, &DataManager::currentScanningFileChanged, [&] {
            if (manager.currentScanningFile().endsWith(QStringLiteral("/%1)").arg(size)))
                lastProgressAt = timer.nsecsElapsed();
        });
        const auto ended = [&manager] {
            return manager.scanStatusKind() == ScanStatus::Completed || manager.scanStatusKind() == ScanStatus::Failed;
        };
        while (!ended())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 end = timer.nsecsElapsed();
        seconds += end / 1e9;
        if (lastProgressAt >= 0)
            finishSeconds += (end - lastProgressAt) / 1e9;
        cacheWrites += inodeOf(cache.libraryPath()) != written;
        published = manager.loadedSongs().size();
    }
    const double iterations = double(state.iterations());
    state.counters["publications"] = double(publications) / iterations;
    state.counters["cache_writes"] = double(cacheWrites) / iterations;
    state.counters["songs_published"] = double(published);
    state.counters["ms_from_last_file_to_end"] = finishSeconds * 1e3 / iterations;
    state.SetLabel(kind == unchanged ? "nothing changed" : "one file gone");
}

// MP3s of a minute of noise, all of one kind, by the length each gets: from its Xing frame, from
// its first frame's rate where sampling finds the rate constant, or counted from its frames, where
// the rate varies with no header frame, or where two songs were joined behind the first one's Xing
// frame.
enum Mp3Kind { xingFrame, constantRate, countedFrames, joinedBehindXingFrame };
std::map<int, QString> mp3Folders; // by kind * 100,000 + size

QString mp3Folder(int size, int kind)
{
    const QString folder = library->root.path() + QStringLiteral("/Mp3s-%1-%2").arg(kind).arg(size);
    if (mp3Folders.count(kind * 100000 + size))
        return folder;
    const QString one = library->root.path() + QStringLiteral("/mp3-templates/%1.mp3").arg(kind);
    AudioFixtures::NoiseMp3 noise{.seconds = 60.0, .varyingRate = kind != constantRate, .headerFrame = kind == xingFrame};
    QString error;
    const bool made = QFile::exists(one)
                      || (kind == joinedBehindXingFrame ? AudioFixtures::makeJoinedMp3(one, 40.0, 20.0, &error)
                                                        : AudioFixtures::makeNoiseMp3(one, noise, &error));
    if (!made) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return {};
    }
    QDir().mkpath(folder);
    for (int i = 0; i < size; ++i) {
        const QString link = folder + QStringLiteral("/Album %1/%2 Song.mp3").arg(i / songsPerAlbum).arg(i % songsPerAlbum);
        QDir().mkpath(QFileInfo(link).absolutePath());
        if (::link(QFile::encodeName(one).constData(), QFile::encodeName(link).constData()) != 0)
            return {};
    }
    mp3Folders[kind * 100000 + size] = folder;
    return folder;
}

// What counting the frames of MP3s that need it costs the scan, against the same scan of MP3s whose
// length costs nothing more than TagLib's. The files are hard links of one, so the page cache is warm.
void BM_Mp3Lengths(benchmark::State &state)
{
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    const QString folder = mp3Folder(size, kind);
    if (folder.isEmpty()) {
        state.SkipWithError("the MP3s could not be made");
        return;
    }
    double seconds = 0;
    const qint64 songs = timeFullScans(state, folder, seconds);
    state.counters["files_opened"] = double(songs);
    state.counters["us_per_opened_file"] = seconds * 1e6 / double(state.iterations()) / double(qMax<qint64>(songs, 1));
    const char *labels[] = {"Xing frame", "constant rate, no header frame: sampled", "varying rate, no header frame: counted",
                            "two songs joined, stale Xing frame: counted"};
    state.SetLabel(labels[kind]);
}

} // namespace

BENCHMARK(BM_PlainLoop)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FullScan)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CachedStart)
    ->ArgsProduct({{2000, 20000}, {unchanged, oneFileGone}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_Mp3Lengths)
    ->ArgsProduct({{200, 2000, 20000}, {xingFrame, constantRate, countedFrames, joinedBehindXingFrame}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

int main(int argc, char **argv)
{
    // The scanner's console lines would drown the report.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Library generated;
    std::fprintf(stderr, "generating %d files...\n", fileCount);
    if (!generate(generated) || !makeSizes(generated))
        return 1;
    library = &generated;

    benchmark::Initialize(&argc, argv);
    const int saved = dup(STDOUT_FILENO);
    std::fflush(stdout);
    if (!freopen("/dev/null", "w", stdout))
        return 1;
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    std::printf("page cache warm for both sides; times per opened file\n");
    for (const auto &[size, scan] : scanNsPerFile) {
        const double loop = loopNsPerFile.count(size) ? loopNsPerFile[size] : 0.0;
        std::printf("%6d files: plain loop %.1f us/file, full scan %.1f us/file, scan / loop %.2f (target <= 3.0)\n",
                    size, loop / 1000.0, scan / 1000.0, loop > 0 ? scan / loop : 0.0);
    }
    return 0;
}
