#include "AboutViewModel.h"
#include "AppSettingsManager.h"
#include "Console.h"
#include "FavoriteSongsManager.h"
#include "JsonSupport.h"
#include "LibraryCache.h"
#include "Paths.h"
#include "PlaybackLogger.h"
#include "PlaylistManager.h"
#include "PlaylistStateManager.h"
#include "QuavermillApp.h"
#include "QuitSignals.h"
#include "ScanLink.h"
#include "SingleInstanceGuard.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quavermill_AppPlugin)

namespace {

// A save killed between writing its temporary file and renaming it over the document leaves that
// file beside it for good. None of the app's saves is under way before its objects exist.
void removeInterruptedSaves()
{
    for (const QString &name : {AppSettingsManager::fileName, FavoriteSongsManager::fileName, PlaylistManager::fileName,
                                PlaylistStateManager::fileName}) {
        const QString path = Paths::documentFile(name);
        if (!path.isEmpty())
            JsonDocumentFile::removeInterruptedWrites(path);
    }
    // The library cache saves through files of its own and clears them itself.
    LibraryCache().cleanUpInterruptedSave();
}

// Whether this launch is the instance that runs, from now on reachable by later launches where it
// can be. A launch beside a running instance asks it to show its window, says what came of it and
// ends; one that waited while that instance quits runs once it has gone.
bool runsAsTheInstance(SingleInstanceGuard &instance)
{
    bool another = instance.claim() == SingleInstanceGuard::Claim::another;
    for (;;) {
        if (another) {
            switch (instance.askToShow()) {
            case SingleInstanceGuard::Answer::shown:
                Console::printLine(
                    QStringLiteral("[Instance] Quavermill is already running: its window was brought forward"));
                return false;
            case SingleInstanceGuard::Answer::none:
                Console::printLine(QStringLiteral(
                    "[Instance] Quavermill is already running, but did not answer the request to show its window"));
                return false;
            case SingleInstanceGuard::Answer::lockTaken:
            case SingleInstanceGuard::Answer::gone:
                break;
            }
        }
        // Unguarded too, so that the next launch that can have no lock either finds this one.
        if (instance.listen() != SingleInstanceGuard::Listening::another)
            return true;
        another = true;
    }
}

// Everything the process does once the application object exists; answers its exit status.
int run()
{
    // Before anything reads or cleans the documents: they are the running instance's.
    SingleInstanceGuard instance(Paths::appDataFolderPath());
    if (!runsAsTheInstance(instance))
        return 0;
    // From here on SIGTERM, SIGINT and SIGHUP leave through the normal quit path. Not before: a
    // launch that waits for the lock has nothing to save and ends at once, as a user who presses
    // Ctrl+C or logs out expects, where the event loop that reads them would only run after the wait.
    QuitSignals quitSignals;

    removeInterruptedSaves();
    QuavermillApp quavermill;
    QObject::connect(&instance, &SingleInstanceGuard::showRequested, &quavermill, &QuavermillApp::showMainWindow);
    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::quit, qApp, &QCoreApplication::quit);
    if (!quavermill.buildScenes(engine))
        return 1;
    QGuiApplication::exec();
    return 0;
}

// Writes out what the stream still buffers, unless another thread holds it: a worker may be in the
// middle of a line, or of a read through a stream of a library's, which holds the stream's lock for
// as long as the read blocks. The app's own lines are flushed as they are printed.
void flushUnlessHeld(FILE *stream)
{
    if (::ftrylockfile(stream) != 0)
        return;
    ::fflush_unlocked(stream);
    ::funlockfile(stream);
}

// A scan worker that the quit left behind in a file (a slow disk, a large cover) may still be inside
// Qt's code, whose globals the application object's and the statics' destructors would tear down
// under it. Everything the quit saves is saved by then (the statistics at aboutToQuit, the stores
// as they change), so the process ends here instead, once the log's running work is done. It waits
// on no stream but the app's own: every other may be held by the worker, for good.
[[noreturn]] void endLeavingWorkersBehind(int status)
{
    PlaybackLogger::shared().finishRunningWork();
    flushUnlessHeld(stdout);
    flushUnlessHeld(stderr);
    ::_exit(status);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication::setOrganizationName(QStringLiteral("Quavermill"));
    QGuiApplication::setApplicationName(QStringLiteral("Quavermill"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUAVERMILL_VERSION));
    // The desktop entry's name, which desktop shells and the media-key service match windows by.
    QGuiApplication::setDesktopFileName(QStringLiteral("quavermill"));
    QuavermillApp::prepareRendering();
    QGuiApplication app(argc, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Quavermill/App/desktop/quavermill.svg")));
    AboutViewModel::setApplicationIconSource(QUrl(QStringLiteral("qrc:/Quavermill/App/desktop/quavermill.svg")));

    const int status = run();
    if (ScanLink::workersMayStillRun())
        endLeavingWorkersBehind(status);
    return status;
}
