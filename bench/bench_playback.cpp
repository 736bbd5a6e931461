// Memory over song changes: the resident size of the process after 200 and 2,000 changes of song
// through the real player (GStreamer with a synchronised fakesink), as the media keys make them:
// next, and every tenth change previous. Each change loads the song, starts it, writes the
// settings and opens a statistics session, as in the app. Memory should stay flat: the growth per
// change at 2,000 changes should be no larger than at 200, and both close to nothing.

#include "AudioFixtures.h"
#include "GStreamerAudioPlayer.h"

#include "BenchPlayer.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

QTemporaryDir *root = nullptr;

// The resident size of this process in bytes.
double residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The controller with the real audio player (a synchronised fakesink, so time passes as in
// playback), the real stores and statistics in the temporary folder, and a queue of songs of
// several formats, each long enough never to end by itself.
struct Player : BenchPlayer<GStreamerAudioPlayerFactory>
{
    Player() : BenchPlayer(GStreamerAudioPlayerFactory::silentOutput) {}

    bool start(QString *error)
    {
        QList<Song> queue;
        for (const QString &format : {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac"),
                                      QStringLiteral("ogg"), QStringLiteral("m4a")}) {
            const QString path = AudioFixtures::makeTone(root->filePath(QStringLiteral("music")), format, format, 30.0, error);
            if (path.isEmpty())
                return false;
            queue.append(Song(format, QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2024, QString(), 30.0, path,
                              Song::defaultCover));
        }
        player.playSong(queue.first(), queue);
        return player.hasAudioPlayer();
    }

    void changeSong(int change)
    {
        if (change % 10 == 9)
            emit commands.previousTrackCommand();
        else
            emit commands.nextTrackCommand();
        QCoreApplication::processEvents();
    }
};

Player *player = nullptr;

struct Growth
{
    double startMegabytes = 0;
    double endMegabytes = 0;
    double kilobytesPerChange = 0;
};
std::map<int, Growth> growthByChanges;

void BM_SongChanges(benchmark::State &state)
{
    const int changes = int(state.range(0));
    Growth growth;
    for (auto _ : state) {
        const double before = residentBytes();
        for (int change = 0; change < changes; ++change)
            player->changeSong(change);
        const double after = residentBytes();
        growth = {before / 1048576.0, after / 1048576.0, (after - before) / 1024.0 / changes};
    }
    if (!player->player.hasAudioPlayer())
        state.SkipWithError("the last song did not load");
    growthByChanges[changes] = growth;
    state.counters["rss_start_MB"] = growth.startMegabytes;
    state.counters["rss_end_MB"] = growth.endMegabytes;
    state.counters["KB_per_change"] = growth.kilobytesPerChange;
    state.SetItemsProcessed(state.iterations() * changes);
}
BENCHMARK(BM_SongChanges)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    std::ofstream report = BenchSupport::silenceAppConsole();
    root = &BenchSupport::temporaryAppData();
    QCoreApplication app(argc, argv);
    QString error;
    if (!GStreamerAudioPlayerFactory::initialize(&error)) {
        report << qPrintable(error) << '\n';
        return 1;
    }
    Player players;
    player = &players;
    if (!players.start(&error)) {
        report << "cannot start playing: " << qPrintable(error) << '\n';
        return 1;
    }
    // Caches that fill once (plugins, decoders, the database's pages) are warm before measuring.
    for (int change = 0; change < 200; ++change)
        players.changeSong(change);

    benchmark::Initialize(&argc, argv);
    BenchSupport::runSpecifiedBenchmarks(report);
    for (const auto &[changes, growth] : growthByChanges)
        report << changes << " song changes: resident " << growth.startMegabytes << " MB -> " << growth.endMegabytes
               << " MB, " << growth.kilobytesPerChange << " KB per change (target: flat, about 0)\n";
    report.flush();
    benchmark::Shutdown();
    return 0;
}
