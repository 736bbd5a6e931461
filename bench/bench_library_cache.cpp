// Loading a 20,000-song library cache into the published list, against a bare QJsonDocument parse
// of the same file; the time from a DataManager's construction to its first published list; and
// the comparison of a rescan's result with the published list.

#include "DataManager.h"
#include "LibraryCache.h"
#include "LibraryCacheLoader.h"
#include "SecurityScopeManager.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <map>

namespace {

constexpr int songCount = 20000;

struct Fixture
{
    QTemporaryDir root;
    QString musicFolder;
    QString libraryPath;
};

Fixture *fixture = nullptr;

// 20,000 songs in 2,000 albums. Only the first ten files exist, which is what the load checks;
// they lie outside the music folder, so the rescan that follows a load has nothing to read.
void writeLibrary()
{
    const QString present = fixture->root.filePath(QStringLiteral("present"));
    QDir().mkpath(present);
    QList<Song> songs;
    songs.reserve(songCount);
    for (int i = 0; i < songCount; ++i) {
        const QString album = QStringLiteral("Album %1").arg(i / 10);
        const QString artist = QStringLiteral("Artist %1").arg(i / 50);
        const QString path = (i < 10 ? present : fixture->musicFolder + QStringLiteral("/gone"))
            + QStringLiteral("/%1 - Track %2.flac").arg(artist).arg(i);
        if (i < 10)
            QFile(path).open(QIODevice::WriteOnly);
        songs.append(Song(QStringLiteral("Track %1 – 歌曲").arg(i), artist, album, i % 10 + 1, 1990 + i % 30,
                          QStringLiteral("Rock"), 180.5 + i % 60, path,
                          artist + QLatin1Char('_') + album + QStringLiteral(".jpg")));
    }
    QString error;
    if (!LibraryCache().save(songs, fixture->musicFolder, &error))
        qFatal("cannot write the cache: %s", qPrintable(error));
    fixture->libraryPath = LibraryCache().libraryPath();
}

void chooseFolder()
{
    auto &keeper = SecurityScopeManager::shared();
    keeper.setMusicFolder(QUrl::fromLocalFile(fixture->musicFolder));
    // The keeper publishes the folder from the event loop.
    QEventLoop loop;
    QObject::connect(&keeper, &SecurityScopeManager::musicFolderURLChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (keeper.musicFolderURL().toLocalFile() != fixture->musicFolder)
        loop.exec();
}

void BM_BareJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(fixture->libraryPath);
        file.open(QIODevice::ReadOnly);
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        benchmark::DoNotOptimize(document.array().size());
    }
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);

// The reader alone: bytes of "library.json" to songs.
void BM_ReadCachedSongs(benchmark::State &state)
{
    for (auto _ : state) {
        const auto read = LibraryCache().readSongs();
        if (!read.ok() || read.value.size() != songCount)
            state.SkipWithError("the cache could not be read");
    }
}
BENCHMARK(BM_ReadCachedSongs)->Unit(benchmark::kMillisecond);

void BM_LoadIntoPublishedList(benchmark::State &state)
{
    DataManager manager(SecurityScopeManager::shared());
    QCoreApplication::removePostedEvents(&manager, QEvent::MetaCall); // no automatic load here
    for (auto _ : state) {
        if (!manager.loadFromCache() || manager.loadedSongs().size() != songCount)
            state.SkipWithError("the cache was not published");
    }
    state.counters["albums"] = double(manager.loadedAlbums().size());
}
BENCHMARK(BM_LoadIntoPublishedList)->Unit(benchmark::kMillisecond);

void BM_StartupToFirstPublishedList(benchmark::State &state)
{
    for (auto _ : state) {
        auto manager = std::make_unique<DataManager>(SecurityScopeManager::shared());
        QEventLoop loop;
        QObject::connect(manager.get(), &DataManager::loadedSongsChanged, &loop, &QEventLoop::quit);
        loop.exec();
        state.PauseTiming();
        manager.reset(); // stops the rescan that follows
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstPublishedList)->Unit(benchmark::kMillisecond);

// What the rescan does on the main thread before it publishes anything: the scan result against
// the published list, by path and stored record. Arg 0: the same songs (new ids, another order);
// arg 1: the last one gone.
void BM_CompareRescanWithPublished(benchmark::State &state)
{
    const auto read = LibraryCache().readSongs();
    if (!read.ok()) {
        state.SkipWithError("the cache could not be read");
        return;
    }
    const QList<Song> &published = read.value;
    QList<Song> scanned;
    scanned.reserve(published.size());
    for (auto it = published.crbegin(); it != published.crend(); ++it)
        scanned.append(CacheableSong::fromSong(*it).toSong());
    if (state.range(0) == 1)
        scanned.removeFirst();
    for (auto _ : state) {
        const auto difference = LibraryCacheLoader::compare(published, scanned);
        if (difference.differs != (state.range(0) == 1))
            state.SkipWithError("the comparison is wrong");
    }
}
BENCHMARK(BM_CompareRescanWithPublished)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Prints the runs and keeps their times for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_millis[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of repeated runs where there is one.
    double millis(const std::string &name) const
    {
        auto it = m_millis.find(name + "_median");
        if (it == m_millis.end())
            it = m_millis.find(name);
        return it == m_millis.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_millis;
};

} // namespace

int main(int argc, char **argv)
{
    std::ofstream report = BenchSupport::silenceAppConsole();

    Fixture data;
    fixture = &data;
    BenchSupport::keepAppDataIn(data.root);
    data.musicFolder = data.root.filePath(QStringLiteral("music"));
    QDir().mkpath(data.musicFolder);

    QCoreApplication app(argc, argv);
    BenchSupport::initializeWithMedians(argc, argv, 5);
    chooseFolder();
    writeLibrary();

    RatioReporter reporter;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double parse = reporter.millis("BM_BareJsonParse");
    const double load = reporter.millis("BM_LoadIntoPublishedList");
    if (parse > 0 && load > 0) {
        report << "library.json with " << songCount << " songs: bare parse " << parse << " ms, load into the "
               << "published list " << load << " ms, ratio " << load / parse << " (target <= 2)\n";
    }
    const double read = reporter.millis("BM_ReadCachedSongs");
    if (read > 0)
        report << "reading library.json into songs: " << read << " ms\n";
    const double startup = reporter.millis("BM_StartupToFirstPublishedList");
    if (startup > 0)
        report << "start-up to the first published list: " << startup << " ms\n";
    const double compared = reporter.millis("BM_CompareRescanWithPublished/0");
    if (compared > 0)
        report << "a rescan of " << songCount << " songs against the published list: " << compared << " ms\n";
    report.flush();
    benchmark::Shutdown();
    return 0;
}
