// The processor time the app takes while a song plays and a view stays on screen: the songs tab,
// the lyrics panel and the album detail (the panels' close handle breathes without end), in the
// real main window built as the app builds it. Once with the renderer the app chooses, once with
// Qt's OpenGL renderer forced through QT_QUICK_BACKEND=rhi. The counters are the process's CPU
// time (getrusage, all its threads) per wall second over a few seconds, in percent of one core.
//
// Run it under Xvfb, whose OpenGL is Mesa's software rasterizer (llvmpipe), as in virtual machines
// and remote desktops:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_rendering
// The renderer is fixed once per process, so each run measures in a child process of its own
// (this program again), which reports its figures on standard output.

#include "AudioFixtures.h"
#include "DataManager.h"
#include "FavoriteSongsManager.h"
#include "MainViewController.h"
#include "PlayModeTab.h"
#include "QuavermillApp.h"
#include "RendererChoice.h"
#include "SecurityScopeManager.h"

#include "BenchSupport.h"
#include "BenchViews.h"
#include "SilentPlayback.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quavermill_AppPlugin)

namespace {

// Set in the child that measures; the parent runs the benchmarks.
constexpr const char *measuringVariable = "QUAVERMILL_BENCH_MEASURE_RENDERING";
// How long each view is measured, after it has settled.
constexpr int measuredMilliseconds = 4000;
constexpr int settleMilliseconds = 1500;
const char *const views[] = {"songs_tab", "lyrics_panel", "album_detail"};

// ---- The child: the main window with a song playing, one view after another.

// Lets the event loop run for that long, as the app's loop does while the user looks.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Condition>
bool waitFor(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30000)
        runFor(20);
    return condition();
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's CPU time per wall second while the event loop runs, in percent of one core.
double percentOfACoreWhileRunning()
{
    runFor(settleMilliseconds);
    QElapsedTimer wall;
    const double before = processorSeconds();
    wall.start();
    runFor(measuredMilliseconds);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    return 100.0 * (processorSeconds() - before) / elapsed;
}

// An album of three songs with a cover, the first with a lyric line every two seconds.
bool makeMusicFolder(const QString &folder, QString *error)
{
    QDir().mkpath(folder);
    const QStringList titles = {QStringLiteral("Harbour Lights"), QStringLiteral("Night Roads"),
                                QStringLiteral("Paper Moon")};
    for (int index = 0; index < titles.size(); ++index) {
        AudioFixtures::Tags tags;
        tags.title = titles.at(index);
        tags.artist = QStringLiteral("The Lanterns");
        tags.album = QStringLiteral("Coastline");
        tags.track = QString::number(index + 1);
        tags.picture = AudioFixtures::jpegImage(QColor(40, 90, 200), 400);
        if (!AudioFixtures::makeAudio(folder + QStringLiteral("/%1.flac").arg(index + 1), tags, 1.0, error))
            return false;
    }
    QByteArray lyrics = "[ti:Harbour Lights]\n[ar:The Lanterns]\n";
    for (int line = 0; line < 120; ++line)
        lyrics += QStringLiteral("[%1:%2.00]Line %3 of the harbour song\n")
                      .arg(line * 2 / 60, 2, 10, QLatin1Char('0'))
                      .arg(line * 2 % 60, 2, 10, QLatin1Char('0'))
                      .arg(line + 1)
                      .toUtf8();
    QFile file(folder + QStringLiteral("/1.lrc"));
    return file.open(QIODevice::WriteOnly) && file.write(lyrics) == lyrics.size();
}

// The app's stores and the main window of its Main.qml, the player playing silently.
struct App : BenchViews<BenchSupport::SilentPlayers>
{
    App() : BenchViews(240.0, true)
    {
        services.favorites = &favorites;
        services.dataManager = &library;
    }

    bool load()
    {
        UiServices::install(engine, &services);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quavermill/App/Main.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning().noquote() << component.errorString();
        return window && waitFor([&] { return window->isExposed(); });
    }

    QQuickItem *item(const QString &objectName) const { return find(window->contentItem(), objectName); }
    MainViewController *controller() const
    {
        QQuickItem *view = item(QStringLiteral("mainView"));
        return view ? view->property("controller").value<MainViewController *>() : nullptr;
    }

    static QQuickItem *find(QQuickItem *root, const QString &objectName)
    {
        if (root->objectName() == objectName)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = find(child, objectName))
                return found;
        }
        return nullptr;
    }

    FavoriteSongsManager favorites;
    DataManager library{SecurityScopeManager::shared()};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window; // before the engine goes
};

QString graphicsApiName(QQuickWindow &window)
{
    switch (window.rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        return QStringLiteral("software");
    case QSGRendererInterface::OpenGL:
        return QStringLiteral("opengl");
    default:
        return QStringLiteral("other");
    }
}

// Builds the window, plays the first song and measures each view in turn; the figures go to
// `report` as "renderer=<api> <view>=<percent> ...", or the reason it could not.
int measure(int argc, char **argv, std::ostream &report)
{
    QTemporaryDir &data = BenchSupport::temporaryAppData();
    QDir().mkpath(data.filePath(QStringLiteral("data/Quavermill")));
    const QString music = data.filePath(QStringLiteral("music"));
    QuavermillApp::prepareRendering();
    QGuiApplication application(argc, argv);
    QString error;
    if (!makeMusicFolder(music, &error)) {
        report << "error=" << error.toStdString() << '\n';
        return 1;
    }
    // The folder the user chose last time, which the library loads at start.
    SecurityScopeManager &folderAccess = SecurityScopeManager::shared();
    if (!folderAccess.setMusicFolder(QUrl::fromLocalFile(music))
        || !waitFor([&] { return folderAccess.musicFolderURL() == QUrl::fromLocalFile(music); })) {
        report << "error=the music folder could not be chosen\n";
        return 1;
    }
    // As the app: the renderer is chosen before its first window.
    RendererChoice::applyToThisProcess();
    App app;
    if (!app.load() || !waitFor([&] { return app.library.loadedSongs().size() == 3 && !app.library.isLoadingCache(); })) {
        report << "error=the main window or its library did not come up\n";
        return 1;
    }
    MainViewController *controller = app.controller();
    const QList<Song> songs = app.library.loadedSongs();
    app.player.playSong(songs.first(), songs);

    std::map<std::string, double> figures;
    figures["songs_tab"] = percentOfACoreWhileRunning();

    controller->openLyrics();
    waitFor([&] { return app.item(QStringLiteral("lyricsView")) != nullptr; });
    figures["lyrics_panel"] = percentOfACoreWhileRunning();

    controller->setShowLyrics(false);
    controller->setSelectedTab(PlayModeTab::Albums);
    QQuickItem *cell = nullptr;
    waitFor([&] { return (cell = app.item(QStringLiteral("albumCell_0"))) != nullptr && cell->isVisible(); });
    runFor(500);
    if (cell) {
        const QPointF centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
        QTest::mouseClick(app.window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    if (!waitFor([&] { return app.item(QStringLiteral("albumDetail")) != nullptr; })) {
        report << "error=the album detail did not open\n";
        return 1;
    }
    figures["album_detail"] = percentOfACoreWhileRunning();

    report << "renderer=" << graphicsApiName(*app.window).toStdString();
    for (const auto &[view, percent] : figures)
        report << ' ' << view << '=' << percent;
    report << '\n';
    return 0;
}

// ---- The parent: one child per run, with or without the user's forced choice.

// The child's figures by name, from its report line.
std::map<std::string, std::string> measureInChild(bool forceOpenGL, QString *failure)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The app's own choice: no backend of the user's reaches it.
    for (const char *variable : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
        environment.remove(QLatin1String(variable));
    if (forceOpenGL)
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("rhi"));
    environment.insert(QLatin1String(measuringVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    std::map<std::string, std::string> figures;
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished();
        *failure = QStringLiteral("the measuring process did not finish");
        return figures;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    for (const QByteArray &field : fields) {
        const qsizetype equals = field.indexOf('=');
        if (equals > 0)
            figures[field.left(equals).toStdString()] = field.mid(equals + 1).toStdString();
    }
    if (child.exitCode() != 0 || figures.count("renderer") == 0)
        *failure = QStringLiteral("the measuring process failed: ")
                   + QString::fromStdString(figures.count("error") ? figures["error"] : std::string())
                   + QString::fromUtf8(child.readAllStandardError().right(2000));
    return figures;
}

void BM_ProcessorWhileShown(benchmark::State &state, bool forceOpenGL)
{
    for (auto _ : state) {
        QString failure;
        std::map<std::string, std::string> figures = measureInChild(forceOpenGL, &failure);
        if (!failure.isEmpty()) {
            state.SkipWithError(qPrintable(failure));
            return;
        }
        for (const char *view : views)
            state.counters[std::string(view) + "_pct"] = std::stod(figures[view]);
        state.SetLabel(figures["renderer"]);
    }
}
BENCHMARK_CAPTURE(BM_ProcessorWhileShown, app_choice, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ProcessorWhileShown, forced_opengl, true)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    std::ofstream report = BenchSupport::silenceAppConsole();
    if (!qEnvironmentVariableIsEmpty(measuringVariable)) {
        const int status = measure(argc, argv, report);
        report.flush();
        return status;
    }
    QCoreApplication application(argc, argv);
    BenchSupport::initializeWithMedians(argc, argv, 3);
    BenchSupport::runSpecifiedBenchmarks(report);
    report.flush();
    benchmark::Shutdown();
    return 0;
}
