// The log viewer asks for the last 1000 lines at every refresh (once a second while it refreshes
// automatically), and views look texts up at every redraw: both must stay cheap whatever the log's size.
#include "LocalizationManager.h"
#include "PlaybackLogger.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
struct LogFolder
{
    QTemporaryDir root;
    LogFolder()
    {
        qputenv("XDG_DATA_HOME", root.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", root.path().toUtf8());
    }
};

LogFolder &folder()
{
    static LogFolder instance;
    return instance;
}

void writeLog(const QString &path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QByteArray line = "[Player] 2026-12-14 09:30:00 playing /music/Artist/Album/Track.flac at 123.5 s\n";
    QByteArray block;
    while (block.size() < (1 << 20))
        block += line;
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block.left(qMin<qint64>(block.size(), bytes - written)));
}

void BM_LogTail(benchmark::State &state)
{
    folder();
    PlaybackLogger logger;
    writeLog(logger.logFilePath(), state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(logger.getLogContent(1000));
    state.SetLabel(QByteArray::number(state.range(0) / 1024).toStdString() + " KiB log");
}
BENCHMARK(BM_LogTail)->Arg(100 * 1024)->Arg(4 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

void BM_LocalizedString(benchmark::State &state)
{
    folder();
    LocalizationManager manager({QStringLiteral("zh-Hans-CN")});
    const QString key = QStringLiteral("Statistics.todayPlayCount");
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.localizedString(key));
}
BENCHMARK(BM_LocalizedString);
} // namespace

BENCHMARK_MAIN();
