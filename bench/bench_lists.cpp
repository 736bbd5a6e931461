// The paths over the whole library or the whole queue, at 200, 2,000 and 20,000 songs: the click
// on a song row (queue fill and start through a soundless player), the restore of the last song,
// a reset of the songs model under its row view, the library's publish and reload of a list, and
// the cached start into the published model.
// Each reports items per second; the per-song cost at 20,000 should stay close to that at 200.

#include "DataManager.h"
#include "LastSongRestorer.h"
#include "LibraryCache.h"
#include "LibraryListModels.h"
#include "SecurityScopeManager.h"
#include "SongRowsModel.h"

#include "BenchPlayer.h"
#include "BenchSupport.h"
#include "SilentPlayback.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <map>

namespace {

QTemporaryDir *root = nullptr;

QString musicFolder() { return root->filePath(QStringLiteral("music")); }

// A library of `count` songs in albums of ten. The files that are played or checked exist (the
// first ten and the middle one); the rest are only named.
QList<Song> library(int count)
{
    QList<Song> songs;
    songs.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString artist = QStringLiteral("Artist %1").arg(i / 50);
        const QString album = QStringLiteral("Album %1").arg(i / 10);
        const QString path = musicFolder() + QStringLiteral("/%1/%2 - Track %3.flac").arg(artist).arg(album).arg(i);
        if (i < 10 || i == count / 2) {
            QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
            QFile file(path);
            if (!file.exists() && file.open(QIODevice::WriteOnly))
                file.write("x");
        }
        songs.append(Song(QStringLiteral("Track %1 – 歌曲").arg(i), artist, album, i % 10 + 1, 1990 + i % 30,
                          QStringLiteral("Rock"), 180.5 + i % 60, path,
                          artist + QLatin1Char('_') + album + QStringLiteral(".jpg")));
    }
    return songs;
}

// The controller with the real stores and statistics in the temporary folder.
struct Player : BenchPlayer<BenchSupport::SilentPlayers>
{
    Player() : BenchPlayer(200.0) {}
};

void perSong(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A click on a song row that is not the current one: the queue emptied, stopped, refilled with
// the whole list, the song started and the queue saved.
void BM_ClickOnSongRow(benchmark::State &state)
{
    const int count = int(state.range(0));
    Player player;
    SongListModel songs;
    songs.setSongs(library(count));
    SongRowsModel rows;
    rows.setSongs(&songs);
    rows.setPlayer(&player.player);
    int row = 0;
    for (auto _ : state) {
        row = row == 0 ? count / 2 : 0;
        rows.handleTap(row);
        if (player.player.currentPlaylist().size() != count || player.player.currentIndex() != row)
            state.SkipWithError("the queue was not filled");
    }
    perSong(state);
}
BENCHMARK(BM_ClickOnSongRow)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The restore at launch: the saved queue (the whole library, last song in the middle) matched
// against the loaded songs, handed to the player and prepared.
void BM_RestoreLastSong(benchmark::State &state)
{
    const int count = int(state.range(0));
    Player player;
    const QList<Song> songs = library(count);
    PlaylistState saved;
    for (auto it = songs.crbegin(); it != songs.crend(); ++it)
        saved.songPaths.append(it->filePath());
    saved.currentIndex = 3;
    AppSettings settings;
    settings.lastPlayedSongPath = songs.at(count / 2).filePath();
    settings.lastPlayedPosition = 12.5;
    for (auto _ : state) {
        if (!LastSongRestorer::restore(saved, settings, songs, player.player))
            state.SkipWithError("nothing was restored");
    }
    perSong(state);
}
BENCHMARK(BM_RestoreLastSong)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The songs model gets another list (the same files in another order) under its row view and
// the view reads the rows it shows again, as a list view does after a reset.
void BM_SongsModelReset(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<Song> first = library(count);
    const QList<Song> second(first.crbegin(), first.crend());
    SongListModel songs;
    SongRowsModel rows;
    rows.setSongs(&songs);
    songs.setSongs(second);
    int resets = 0;
    QObject::connect(&songs, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        songs.setSongs(flip ? first : second);
        for (int row = 0; row < 40; ++row) {
            const QModelIndex index = rows.index(row, 0);
            benchmark::DoNotOptimize(index.data(SongListModel::TitleRole));
            benchmark::DoNotOptimize(index.data(SongRowsModel::DurationTextRole));
            benchmark::DoNotOptimize(index.data(SongRowsModel::IsCurrentRole));
        }
    }
    if (resets != int(state.iterations()))
        state.SkipWithError("the model was not reset");
    perSong(state);
}
BENCHMARK(BM_SongsModelReset)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The library publishes another list (the same files in another order) into the songs model
// under its row view, and regroups its albums: the songs model is reset once.
void BM_LibraryPublish(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<Song> first = library(count);
    const QList<Song> second(first.crbegin(), first.crend());
    DataManager manager(SecurityScopeManager::shared());
    QCoreApplication::removePostedEvents(&manager, QEvent::MetaCall); // no automatic load here
    SongRowsModel rows;
    rows.setSongs(manager.songModel());
    manager.updateLibrary(second);
    int resets = 0;
    QObject::connect(manager.songModel(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        manager.updateLibrary(flip ? first : second);
    }
    if (resets != int(state.iterations()))
        state.SkipWithError("the model was not reset");
    perSong(state);
}
BENCHMARK(BM_LibraryPublish)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A reload of the same files (new records, as a rescan gives) under the row view: the rows change
// in place and the view keeps its place.
void BM_LibraryReload(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<Song> first = library(count);
    const QList<Song> second = library(count);
    DataManager manager(SecurityScopeManager::shared());
    QCoreApplication::removePostedEvents(&manager, QEvent::MetaCall);
    SongRowsModel rows;
    rows.setSongs(manager.songModel());
    manager.updateLibrary(first);
    int resets = 0;
    QObject::connect(manager.songModel(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        manager.updateLibrary(flip ? second : first);
    }
    if (resets != 0)
        state.SkipWithError("the model was reset");
    perSong(state);
}
BENCHMARK(BM_LibraryReload)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void chooseFolder()
{
    auto &keeper = SecurityScopeManager::shared();
    keeper.setMusicFolder(QUrl::fromLocalFile(musicFolder()));
    // The keeper publishes the folder from the event loop.
    QEventLoop loop;
    QObject::connect(&keeper, &SecurityScopeManager::musicFolderURLChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (keeper.musicFolderURL().toLocalFile() != musicFolder())
        loop.exec();
}

// The cached start: library.json read and published into an empty songs model (and its albums).
void BM_CachedStart(benchmark::State &state)
{
    const int count = int(state.range(0));
    QString error;
    if (!LibraryCache().save(library(count), musicFolder(), &error)) {
        state.SkipWithError("cannot write the cache");
        return;
    }
    DataManager manager(SecurityScopeManager::shared());
    QCoreApplication::removePostedEvents(&manager, QEvent::MetaCall); // no automatic load here
    SongRowsModel rows;
    rows.setSongs(manager.songModel());
    for (auto _ : state) {
        state.PauseTiming();
        manager.updateLibrary({});
        state.ResumeTiming();
        if (!manager.loadFromCache() || manager.loadedSongs().size() != count)
            state.SkipWithError("the cache was not published");
    }
    perSong(state);
}
BENCHMARK(BM_CachedStart)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Keeps the per-song time of each run for the comparison at the end.
class FlatnessReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0)
                m_microsPerSong[run.benchmark_name()] = 1e6 / items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void summarise(std::ostream &out) const
    {
        for (const char *name : {"BM_ClickOnSongRow", "BM_RestoreLastSong", "BM_SongsModelReset",
                                 "BM_LibraryPublish", "BM_LibraryReload", "BM_CachedStart"}) {
            const double small = perSong(std::string(name) + "/200");
            const double large = perSong(std::string(name) + "/20000");
            if (small > 0 && large > 0)
                out << name << ": " << small << " us per song at 200, " << perSong(std::string(name) + "/2000")
                    << " at 2,000, " << large << " at 20,000; ratio " << large / small << " (target <= 1.5)\n";
        }
    }

private:
    double perSong(const std::string &name) const { return BenchSupport::medianOrRun(m_microsPerSong, name, 0.0); }

    std::map<std::string, double> m_microsPerSong;
};

} // namespace

int main(int argc, char **argv)
{
    std::ofstream report = BenchSupport::silenceAppConsole();

    root = &BenchSupport::temporaryAppData();
    QDir().mkpath(musicFolder());

    QCoreApplication app(argc, argv);
    BenchSupport::initializeWithMedians(argc, argv, 3);
    chooseFolder();

    FlatnessReporter reporter;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summarise(report);
    report.flush();
    benchmark::Shutdown();
    return 0;
}
