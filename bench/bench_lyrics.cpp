// Opening the lyrics panel on lyric files of 200, 2,000 and 20,000 lines: the panel is made in a
// real QQuickView (offscreen, software renderer) on the real player controller, reads and parses
// the file beside the playing song, builds its rows and draws its first frame; then it goes.
// Besides the time, each run reports the rows the panel built and the heap it held while open.
// Only the parse may grow with the file, and it is measured on its own as well, for a UTF-8 file
// and for a GBK one, whose encoding the detector names before it is decoded.

#include "LyricParser.h"

#include "BenchSupport.h"
#include "BenchViews.h"
#include "SilentPlayback.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <malloc.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)

namespace {

QTemporaryDir *root = nullptr;

// The text of a lyric file: the metadata lines, then `count` lines one every quarter second.
QString lyricText(const QString &metadata, int count, const std::function<QString(int)> &words)
{
    QString text = metadata;
    for (int i = 0; i < count; ++i) {
        const int centiseconds = i * 25;
        text += QStringLiteral("[%1:%2.%3]%4\n")
                    .arg(centiseconds / 6000 % 100, 2, 10, QLatin1Char('0'))
                    .arg(centiseconds / 100 % 60, 2, 10, QLatin1Char('0'))
                    .arg(centiseconds % 100, 2, 10, QLatin1Char('0'))
                    .arg(words(i));
    }
    return text;
}

// A song whose lyric file has `count` lines, one every quarter second, of a typical length (about
// 40 bytes: 20,000 of them stay below the size a lyric file may have).
Song songWithLyrics(int count)
{
    const QString folder = root->filePath(QStringLiteral("music"));
    QDir().mkpath(folder);
    const QString audio = folder + QStringLiteral("/song-%1.flac").arg(count);
    const QString lyrics = folder + QStringLiteral("/song-%1.lrc").arg(count);
    if (!QFile::exists(lyrics)) {
        QFile audioFile(audio);
        if (audioFile.open(QIODevice::WriteOnly))
            audioFile.write("x");
        const QString text = lyricText(QStringLiteral("[ti:Long Song]\n[ar:Bench]\n"), count, [](int i) {
            return QStringLiteral("Line %1 of the song 歌词").arg(i);
        });
        QFile lyricFile(lyrics);
        if (lyricFile.open(QIODevice::WriteOnly))
            lyricFile.write(text.toUtf8());
    }
    return Song(QStringLiteral("Long Song"), QStringLiteral("Bench"), QStringLiteral("Lines"), 1, 2024, QString(),
                6000.0, audio, QStringLiteral("default_album"));
}

// Chinese lyric lines of the usual kind, for the GBK file: the detector tells GBK from the words.
const QStringList chineseLines = QString::fromUtf8("床前明月光，疑是地上霜|举头望明月，低头思故乡|春眠不觉晓，处处闻啼鸟|"
                                                   "夜来风雨声，花落知多少|白日依山尽，黄河入海流|欲穷千里目，更上一层楼")
                                     .split(QLatin1Char('|'));

// A lyric file in GBK of `count` lines, one every quarter second, as older Chinese players and
// download sites save them; empty when no GBK encoder is at hand.
QString gbkLyricFile(int count)
{
    const QString path = root->filePath(QStringLiteral("music/gbk-%1.lrc").arg(count));
    if (!QFile::exists(path)) {
        const QString text = lyricText(QString::fromUtf8("[ti:静夜思]\n[ar:李白]\n"), count,
                                       [](int i) { return chineseLines[i % chineseLines.size()]; });
        QStringEncoder gbk("GBK");
        const QByteArray bytes = gbk.encode(text);
        QFile file(path);
        if (!gbk.isValid() || gbk.hasError() || !file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
    }
    return path;
}

// The player controller with the real stores and statistics in the temporary folder, and the
// services one QML engine needs to show the panel.
struct Stage : BenchViews<BenchSupport::SilentPlayers>
{
    QQuickView view;
    std::unique_ptr<QQmlComponent> panel;

    Stage() : BenchViews(6000.0)
    {
        UiServices::install(*view.engine(), &services);
        view.resize(1100, 620);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setColor(Qt::white);
        view.show();
        panel = std::make_unique<QQmlComponent>(view.engine());
        panel->setData("import QtQuick\nimport Quavermill.Ui\n"
                       "LyricsView { width: 1100; height: 620; theme: Services.themeManager.currentTheme }",
                       QUrl(QStringLiteral("qrc:/bench/LyricsPanel.qml")));
    }
};

Stage *stage = nullptr;

int countRows(QQuickItem *item)
{
    int rows = item->objectName().startsWith(QLatin1String("lyricLine_")) ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        rows += countRows(child);
    return rows;
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The panel comes on screen for a song whose lyric file has N lines: file read and parsed, rows
// built, first frame drawn; then the panel is closed and everything it made is released.
void BM_OpenLyricsPanel(benchmark::State &state)
{
    const int count = int(state.range(0));
    stage->player.playSong(songWithLyrics(count));
    if (!stage->panel->isReady()) {
        state.SkipWithError(qPrintable(stage->panel->errorString()));
        return;
    }
    double rows = 0;
    double heapKiB = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        std::unique_ptr<QObject> object(stage->panel->create());
        auto *panel = qobject_cast<QQuickItem *>(object.get());
        if (!panel) {
            state.SkipWithError("the panel was not made");
            break;
        }
        panel->setParentItem(stage->view.contentItem());
        // Polishes, lays out and draws one frame, as the first frame on screen does.
        benchmark::DoNotOptimize(stage->view.grabWindow());
        rows += countRows(panel);
        heapKiB += double(heapInUse() - before) / 1024.0;
        object.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
    state.counters["heap_KiB"] = benchmark::Counter(heapKiB, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenLyricsPanel)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Reading and parsing the lyric file alone.
void BM_LoadLyrics(benchmark::State &state)
{
    const int count = int(state.range(0));
    const Song song = songWithLyrics(count);
    const auto file = LyricParser::findLyricFile(song.filePath());
    if (!file) {
        state.SkipWithError("no lyric file");
        return;
    }
    for (auto _ : state) {
        const QList<LyricLine> lines = LyricParser::loadLyrics(*file);
        if (lines.size() != count)
            state.SkipWithError("the lines were not all read");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadLyrics)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Reading and parsing a GBK file: it is not UTF-8, so the detector names its encoding first.
void BM_LoadGbkLyrics(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString file = gbkLyricFile(count);
    if (file.isEmpty()) {
        state.SkipWithError("no GBK encoder");
        return;
    }
    for (auto _ : state) {
        const QList<LyricLine> lines = LyricParser::loadLyrics(file);
        if (lines.size() != count || lines.first().text != chineseLines.first())
            state.SkipWithError("the lines were not all read as GBK");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadGbkLyrics)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Keeps each run's figures for the summary at the end.
class PanelReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            Figures &figures = m_figures[run.benchmark_name()];
            figures.milliseconds = run.GetAdjustedRealTime();
            for (const char *counter : {"rows", "heap_KiB"}) {
                const auto found = run.counters.find(counter);
                if (found != run.counters.end())
                    figures.counters[counter] = found->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void summarise(std::ostream &out) const
    {
        for (const char *size : {"200", "2000", "20000"}) {
            const Figures open = figures(std::string("BM_OpenLyricsPanel/") + size);
            const Figures parse = figures(std::string("BM_LoadLyrics/") + size);
            const Figures gbk = figures(std::string("BM_LoadGbkLyrics/") + size);
            out << "lyrics panel at " << size << " lines: open " << open.milliseconds << " ms, "
                << open.counters.value("rows") << " rows built, " << open.counters.value("heap_KiB")
                << " KiB held while open; read and parse alone " << parse.milliseconds << " ms, of a GBK file "
                << gbk.milliseconds << " ms\n";
        }
    }

private:
    struct Figures
    {
        double milliseconds = 0;
        QMap<std::string, double> counters;
    };

    Figures figures(const std::string &name) const { return BenchSupport::medianOrRun(m_figures, name, Figures()); }

    std::map<std::string, Figures> m_figures;
};

} // namespace

int main(int argc, char **argv)
{
    std::ofstream report = BenchSupport::silenceAppConsole();

    root = &BenchSupport::temporaryAppData();
    QDir().mkpath(root->filePath(QStringLiteral("data/Quavermill")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

    QGuiApplication app(argc, argv);
    BenchSupport::initializeWithMedians(argc, argv, 3);
    {
        Stage theStage;
        stage = &theStage;
        PanelReporter reporter;
        reporter.SetOutputStream(&report);
        reporter.SetErrorStream(&report);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.summarise(report);
        stage = nullptr;
    }
    report.flush();
    benchmark::Shutdown();
    return 0;
}
