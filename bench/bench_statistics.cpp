// The statistics screen's full load (top ten, 42 calendar days, seven daily records) and one
// flush of a playing session, on databases of 10,000 and 100,000 sessions (half as many completed
// songs) spread over two years. Prints each time and the ratio between the two sizes.
#include "BenchSupport.h"
#include "Clock.h"
#include "LocalCalendar.h"
#include "Song.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "StatisticsViewModel.h"
#include "StoredDate.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <SQLiteCpp/Statement.h>

#include <fstream>
#include <map>
#include <memory>

namespace {

const QTimeZone zone("Europe/Berlin");
const int distinctSongs = 500;
const qint64 twoYearsSeconds = 2LL * 365 * 24 * 3600;

// A database filled with a history of `sessions` playing sessions, a manager and a shown screen.
struct Scenario
{
    explicit Scenario(int sessions)
        : clock(QDateTime(QDate(2026, 12, 14), QTime(12, 0), zone), zone)
    {
        database = std::make_unique<StatisticsDatabase>(folder.path() + QStringLiteral("/statistics.sqlite"), clock);
        seed(sessions);
        manager = std::make_unique<StatisticsManager>(*database, clock);
        model = std::make_unique<StatisticsViewModel>(*manager, Qt::Monday);
        deliverQueued();
    }

    void seed(int sessions)
    {
        const QDateTime end = clock.now().addSecs(-3600);
        database->write([&](SQLite::Database &db) {
            SQLite::Statement session(db, "INSERT INTO playingSessions (songTitle, artistName, albumName, coverImageName, startTime, "
                                          "lastUpdateTime, accumulatedDuration, isCompleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            SQLite::Statement completed(db, "INSERT INTO completedSongs (songTitle, artistName, albumName, coverImageName, startTime, "
                                            "endTime, duration) VALUES (?, ?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < sessions; ++i) {
                const int song = int((qint64(i) * 7919) % distinctSongs);
                const std::string title = "Song " + std::to_string(song);
                const std::string artist = "Artist " + std::to_string(song % 50);
                const std::string album = "Album " + std::to_string(song / 10);
                const QDateTime start = end.addSecs(-twoYearsSeconds + twoYearsSeconds * i / sessions);
                const bool finished = i % 2 == 0;
                const std::string startText = StoredDate::toText(start).toStdString();
                const std::string endText = StoredDate::toText(start.addSecs(180)).toStdString();
                // The columns both tables share, in the same places.
                const auto bindShared = [&](SQLite::Statement &statement) {
                    statement.reset();
                    statement.bind(1, title);
                    statement.bind(2, artist);
                    statement.bind(3, album);
                    statement.bind(4, "default_album");
                    statement.bind(5, startText);
                    statement.bind(6, endText);
                };
                bindShared(session);
                session.bind(7, int64_t(finished ? 180 : 60));
                session.bind(8, finished ? 1 : 0);
                session.exec();
                if (!finished)
                    continue;
                bindShared(completed);
                completed.bind(7, int64_t(180));
                completed.exec();
            }
            SQLite::Statement day(db, "INSERT INTO dailyStatistics (date, duration, playCount, completedCount) VALUES (?, ?, ?, ?)");
            for (int offset = 0; offset <= 730; ++offset) {
                day.reset();
                day.bind(1, LocalCalendar::dayKey(end.addDays(-offset), zone).toStdString());
                day.bind(2, int64_t(sessions / 730 * 120));
                day.bind(3, int64_t(sessions / 730));
                day.bind(4, int64_t(sessions / 1460));
                day.exec();
            }
        });
    }

    // The screen's reads run on the database's read worker and come back through the event loop,
    // where a value may ask for another read (the daily records after the sessions' count).
    void deliverQueued()
    {
        for (int hop = 0; hop < 3; ++hop) {
            database->waitForReads();
            QCoreApplication::sendPostedEvents();
        }
    }

    QTemporaryDir folder;
    SettableClock clock;
    std::unique_ptr<StatisticsDatabase> database;
    std::unique_ptr<StatisticsManager> manager;
    std::unique_ptr<StatisticsViewModel> model;
};

Scenario &scenario(int sessions)
{
    static std::map<int, std::unique_ptr<Scenario>> scenarios;
    auto &entry = scenarios[sessions];
    if (!entry)
        entry = std::make_unique<Scenario>(sessions);
    return *entry;
}

void viewModelLoad(benchmark::State &state)
{
    Scenario &s = scenario(int(state.range(0)));
    for (auto _ : state) {
        s.model->loadData();
        s.deliverQueued(); // until the figures are on the model
    }
}

// One flush while the screen is shown: the three writes in one transaction, then the three
// observation deliveries and the reload of the seven daily records they cause.
void flushWithScreenShown(benchmark::State &state)
{
    Scenario &s = scenario(int(state.range(0)));
    s.manager->startPlayingSession(Song(QStringLiteral("Now"), QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2026,
                                        QString(), 200, QStringLiteral("/music/now.flac"), QStringLiteral("default_album")));
    s.database->waitForWrites();
    s.deliverQueued();
    for (auto _ : state) {
        s.clock.advance(10000);
        s.manager->updatePlayingDuration();
        s.database->waitForWrites(); // the write runs on the database's worker
        s.deliverQueued();
    }
    s.manager->savePartialSession();
    s.database->waitForWrites();
    s.deliverQueued();
}

// The flush's own transaction, with no screen observing.
void flushAlone(benchmark::State &state)
{
    Scenario &s = scenario(int(state.range(0)));
    s.model.reset();
    s.manager->startPlayingSession(Song(QStringLiteral("Now"), QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2026,
                                        QString(), 200, QStringLiteral("/music/now.flac"), QStringLiteral("default_album")));
    for (auto _ : state) {
        s.clock.advance(10000);
        s.manager->updatePlayingDuration();
        s.database->waitForWrites(); // the write runs on the database's worker
    }
    s.manager->savePartialSession();
    s.database->waitForWrites();
}

// Keeps each result's time per iteration, to print the ratio of the two sizes at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration)
                m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void printRatios(std::ostream &out) const
    {
        for (const char *name : {"viewModelLoad", "flushWithScreenShown", "flushAlone"}) {
            const auto small = m_seconds.find(std::string(name) + "/10000");
            const auto large = m_seconds.find(std::string(name) + "/100000");
            if (small == m_seconds.end() || large == m_seconds.end())
                continue;
            out << name << ": " << small->second << " ms at 10000 sessions, " << large->second
                << " ms at 100000 sessions, ratio " << large->second / small->second << '\n';
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The statistics print a line per query.
    std::ofstream report = BenchSupport::silenceAppConsole();

    for (auto *family : {benchmark::RegisterBenchmark("viewModelLoad", viewModelLoad),
                         benchmark::RegisterBenchmark("flushWithScreenShown", flushWithScreenShown),
                         benchmark::RegisterBenchmark("flushAlone", flushAlone)})
        family->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(report);
    benchmark::Shutdown();
    return 0;
}
