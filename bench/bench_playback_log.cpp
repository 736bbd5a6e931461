// The log viewer's read and what it then lays out, for the logs that used to block its window: an
// ordinary log of 1,000 lines, one of 50,000 lines (its tail is read), one line of 30 MB, and
// 1,100 lines of 20 KB. Each iteration reads the log as the viewer does and lays the text out as
// its text view does (monospaced, wrapped at the viewer's width). The counters give the characters
// shown and the process's peak memory, which must stay small whatever the log holds.
#include "BenchSupport.h"
#include "PlaybackLogger.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sys/resource.h>

namespace {

enum Log { thousandLines, fiftyThousandLines, oneHugeLine, wideLines };

// Writes the log a block at a time, so that making it does not count in the peak memory.
void writeLog(const QString &path, int log)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QByteArray line = "[Player] 2026-12-14 09:30:00 playing /music/Artist/Album/Track.flac at 123.5 s\n";
    switch (log) {
    case thousandLines:
        file.write(line.repeated(1000));
        break;
    case fiftyThousandLines:
        file.write(line.repeated(50000));
        break;
    case oneHugeLine:
        for (int i = 0; i < 30; ++i)
            file.write(QByteArray(1024 * 1024, 'x'));
        break;
    default:
        for (int i = 0; i < 1100; ++i)
            file.write(QByteArray(20 * 1024 - 1, 'w') + '\n');
        break;
    }
}

const char *logName(int log)
{
    switch (log) {
    case thousandLines: return "1,000 lines";
    case fiftyThousandLines: return "50,000 lines";
    case oneHugeLine: return "one 30 MB line";
    default: return "1,100 lines of 20 KB";
    }
}

double peakMemoryMb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_LogViewerLoad(benchmark::State &state)
{
    const int log = int(state.range(0));
    PlaybackLogger logger;
    writeLog(logger.logFilePath(), log);
    QFont monospace(QStringLiteral("monospace"));
    monospace.setPixelSize(13);
    qsizetype shown = 0;
    for (auto _ : state) {
        const QString text = logger.getLogContent(1000);
        QTextDocument document;
        document.setDefaultFont(monospace);
        document.setTextWidth(876);
        document.setPlainText(text);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        shown = text.size();
    }
    state.SetLabel(logName(log));
    state.counters["shown_chars"] = double(shown);
    state.counters["peak_rss_MB"] = peakMemoryMb();
}
BENCHMARK(BM_LogViewerLoad)
    ->Arg(thousandLines)
    ->Arg(fiftyThousandLines)
    ->Arg(oneHugeLine)
    ->Arg(wideLines)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::ofstream report = BenchSupport::silenceAppConsole();
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    BenchSupport::initializeWithMedians(argc, argv, 3);
    BenchSupport::runSpecifiedBenchmarks(report);
    benchmark::Shutdown();
    return 0;
}
