#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace BenchSupport {

// The app prints console lines on standard output: those go to /dev/null from here on, and the
// returned stream writes the report to the real standard output.
inline std::ofstream silenceAppConsole()
{
    std::fflush(stdout);
    const int reportFd = ::dup(STDOUT_FILENO);
    if (!std::freopen("/dev/null", "w", stdout))
        std::perror("/dev/null");
    return std::ofstream("/proc/self/fd/" + std::to_string(reportFd));
}

// Points the app's data and user defaults ($XDG_DATA_HOME, $XDG_CONFIG_HOME) into the folder, so
// that a run neither reads nor changes the user's own. Call before the first store is made.
inline void keepAppDataIn(const QTemporaryDir &folder)
{
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
}

// A temporary folder that holds the app's data and user defaults for the whole run.
inline QTemporaryDir &temporaryAppData()
{
    static QTemporaryDir *const folder = [] {
        static QTemporaryDir created;
        keepAppDataIn(created);
        return &created;
    }();
    return *folder;
}

// Initialises Google Benchmark with medians of `repetitions` runs unless the command line says
// otherwise: a shared machine makes single runs noisy.
inline void initializeWithMedians(int argc, char **argv, int repetitions)
{
    static std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    static std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    std::vector<char *> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, {repeat.data(), aggregatesOnly.data()});
    int argumentCount = int(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
}

// Runs the benchmarks the command line picked, with the console report written to `report`.
inline void runSpecifiedBenchmarks(std::ofstream &report)
{
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

// What a reporter kept of a benchmark: its median when it was repeated, else its single run; the
// fallback when neither was kept.
template <typename Value>
Value medianOrRun(const std::map<std::string, Value> &kept, const std::string &name, const Value &fallback)
{
    auto it = kept.find(name + "_median");
    if (it == kept.end())
        it = kept.find(name);
    return it == kept.end() ? fallback : it->second;
}

} // namespace BenchSupport
