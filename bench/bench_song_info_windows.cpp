// The memory of the song-information windows: the resident memory that each open window costs with
// 1, 10 and 30 windows open at once (each showing a song with a cover, as from the context menu),
// and what is left after 50 windows have opened and closed one after another.
// The figures are counters (KiB); the times only say how long the opening took.
//
// Run it on the display the app uses for the app's figures (under X: QT_QPA_PLATFORM=xcb, the
// default there); QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software gives the software renderer's.
// It renders as the app does; QSG_RENDER_LOOP=threaded shows what the threaded loop costs.

#include "AppSettingsManager.h"
#include "LocalizationManager.h"
#include "Paths.h"
#include "QuavermillApp.h"
#include "Song.h"
#include "SongInfoWindowManager.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <fstream>
#include <malloc.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)

namespace {

QTemporaryDir *root = nullptr;

// The process's resident memory, after the heap has handed back what it can.
long residentKiB()
{
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Runs the event loop until the condition holds (at most ten seconds).
template <typename Condition>
bool waitFor(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Deferred deletions and the engine's garbage, until nothing more goes.
void settle(QQmlEngine &engine)
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine.collectGarbage();
    }
}

// The stores and the engine the windows are built in, as the app has them.
struct Views
{
    Views()
    {
        services.localization = &localization;
        services.themeManager = &themes;
        services.settings = &settings;
        UiServices::install(engine, &services);
    }

    LocalizationManager localization{QStringList{QStringLiteral("en")}};
    AppSettingsManager settings;
    ThemeManager themes{settings};
    UiServices services{nullptr};
    QQmlEngine engine; // last: its views go before the services they use
};

Views *views = nullptr;

Song songWithCover(int number)
{
    return Song(QStringLiteral("Harbour Lights %1").arg(number), QStringLiteral("The Lanterns"),
                QStringLiteral("Night Roads"), number, 2021, QStringLiteral("Pop"), 215.0,
                root->filePath(QStringLiteral("song.flac")), QStringLiteral("cover.jpg"));
}

// Opens a window and waits until it has drawn its cover.
QQuickWindow *openDrawn(int number)
{
    QQuickWindow *window = SongInfoWindowManager::shared().openWindow(views->engine, songWithCover(number));
    if (!window)
        return nullptr;
    bool drawn = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&drawn] { drawn = true; });
    auto *cover = window->findChild<QQuickItem *>(QStringLiteral("coverImage"));
    waitFor([&] { return drawn && cover && cover->isVisible(); });
    // One more frame with the cover in it.
    drawn = false;
    window->update();
    waitFor([&] { return drawn; });
    return window;
}

void closeAll()
{
    const QList<QQuickWindow *> open = SongInfoWindowManager::shared().windows();
    for (QQuickWindow *window : open)
        window->close();
    settle(views->engine);
}

// Resident memory per open window, with `count` windows open at once.
void BM_SongInfoWindowsOpen(benchmark::State &state)
{
    const int count = int(state.range(0));
    // A first window warms what every window shares (the compiled views, fonts, icons).
    openDrawn(0);
    closeAll();
    for (auto _ : state) {
        const long before = residentKiB();
        for (int number = 1; number <= count; ++number) {
            if (!openDrawn(number)) {
                state.SkipWithError("the window could not be built");
                return;
            }
        }
        const long open = residentKiB();
        closeAll();
        const long after = residentKiB();
        state.counters["KiB_per_window"] = double(open - before) / count;
        state.counters["KiB_left_after_close"] = double(after - before);
    }
}
BENCHMARK(BM_SongInfoWindowsOpen)->Arg(1)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

// Windows opened and closed one after another: what the windows after the tenth leave behind.
void BM_SongInfoWindowsOpenAndClose(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        long afterTen = 0;
        for (int number = 1; number <= count; ++number) {
            if (!openDrawn(number)) {
                state.SkipWithError("the window could not be built");
                return;
            }
            closeAll();
            if (number == 10)
                afterTen = residentKiB();
        }
        state.counters["KiB_growth_after_tenth"] = double(residentKiB() - afterTen);
    }
}
BENCHMARK(BM_SongInfoWindowsOpenAndClose)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::ofstream report = BenchSupport::silenceAppConsole();

    root = &BenchSupport::temporaryAppData();

    QuavermillApp::prepareRendering(); // as the app renders (QSG_RENDER_LOOP=threaded to compare)
    QGuiApplication app(argc, argv);
    // A cover as the scanner writes them, and a file that is not there (the window shows
    // "unknown" for its details, which costs the same memory).
    QDir().mkpath(Paths::coversFolder());
    QImage cover(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < cover.height(); ++y)
        for (int x = 0; x < cover.width(); ++x)
            cover.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    cover.save(Paths::coversFolder() + QStringLiteral("/cover.jpg"), "JPG", 90);

    Views theViews;
    views = &theViews;
    // The main window stays open all the while, as in the app: what windows share lives with it.
    QQuickWindow mainWindow;
    mainWindow.resize(900, 600);
    mainWindow.show();
    waitFor([&] { return mainWindow.isExposed(); });
    // One run each: the counters are memory, which repetitions would only disturb.
    benchmark::Initialize(&argc, argv);
    BenchSupport::runSpecifiedBenchmarks(report);
    report.flush();
    closeAll();
    benchmark::Shutdown();
    return 0;
}
