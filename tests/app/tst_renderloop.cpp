// The render loop the app chooses stays its own: the app renders with it, windows made later
// included, while a program the app starts does not inherit the choice. A loop the user chose in
// QSG_RENDER_LOOP holds for the app and reaches its children as before. Run under a display with
// OpenGL, where Qt's own default is the threaded loop, so the app's choice shows.
#include "QuavermillApp.h"
#include "Song.h"
#include "SongInfoWindowManager.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quavermill_AppPlugin)

namespace {
// QSG_RENDER_LOOP as the user started the program; empty when they chose none.
QByteArray userChoice;
} // namespace

class RenderLoopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_environment = std::make_unique<TestEnvironment>();
        UserDefaults::setValue(QStringLiteral("AppLanguage"), QStringLiteral("en"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quavermill-test-bus");
    }

    void theChoiceStaysWithTheApp()
    {
        QuavermillApp app;
        QQmlEngine engine;
        QVERIFY(app.buildScenes(engine));
        auto *window = qobject_cast<QQuickWindow *>(engine.findChild<QWindow *>(QStringLiteral("mainWindow")));
        QVERIFY(window);
        const bool basic = userChoice.isEmpty() || userChoice == "basic";
        const std::optional<bool> mainOnGuiThread = renderedOnTheGuiThread(*window);
        QVERIFY2(mainOnGuiThread, "the main window rendered no frame");
        QCOMPARE(*mainOnGuiThread, basic);

        // A song-information window, made once the choice is out of the environment.
        const Song song(QStringLiteral("Neon Rain"), QStringLiteral("Ada"), QStringLiteral("Night"), 1, 2024, {}, 200.0,
                        QStringLiteral("/nowhere/song.mp3"), QStringLiteral("default_album"));
        QPointer<QQuickWindow> info = SongInfoWindowManager::shared().openWindow(engine, song);
        QVERIFY(info);
        const std::optional<bool> infoOnGuiThread = renderedOnTheGuiThread(*info);
        QVERIFY2(infoOnGuiThread, "the information window rendered no frame");
        QCOMPARE(*infoOnGuiThread, basic);

        // A program the app starts sees the user's environment.
        QProcess child;
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"${QSG_RENDER_LOOP-none}\"")});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.readAllStandardOutput(), userChoice.isEmpty() ? QByteArray("none") : userChoice);
        info->close();
    }

    // Under the sanitizers this test goes without the leak check (Mesa's OpenGL loses blocks that
    // no suppression can name) and the full unwinding its suppressions need, and without nothing
    // else: the suite's other checks hold here too.
    void sanitizersKeepTheirOtherChecks()
    {
#ifndef QUAVERMILL_SANITIZED
        QSKIP("Not built under the sanitizers.");
#else
        const QList<QByteArray> asan = qgetenv("ASAN_OPTIONS").split(':');
        QVERIFY(asan.contains("detect_leaks=0"));
        for (const char *option : {"detect_stack_use_after_return=1", "check_initialization_order=1",
                                   "strict_init_order=1", "intercept_tls_get_addr=0"})
            QVERIFY2(asan.contains(option), option);
        const QList<QByteArray> ubsan = qgetenv("UBSAN_OPTIONS").split(':');
        QVERIFY(ubsan.contains("print_stacktrace=1") && ubsan.contains("halt_on_error=1"));
        QVERIFY(qgetenv("LSAN_OPTIONS").startsWith("suppressions="));
#endif
    }

private:
    // Whether the window's next frame is rendered on the GUI thread (the basic loop) rather than
    // on a render thread of its own (the threaded loop).
    static std::optional<bool> renderedOnTheGuiThread(QQuickWindow &window)
    {
        std::atomic<int> frames{0};
        std::atomic<bool> elsewhere{false};
        QThread *guiThread = QThread::currentThread();
        const QMetaObject::Connection connection = QObject::connect(
            &window, &QQuickWindow::beforeRendering, &window,
            [&] {
                if (QThread::currentThread() != guiThread)
                    elsewhere = true;
                ++frames;
            },
            Qt::DirectConnection);
        const bool rendered = QTest::qWaitForWindowExposed(&window)
            && (window.update(), QTest::qWaitFor([&] { return frames.load() > 0; }, 20000));
        QObject::disconnect(connection);
        if (!rendered)
            return std::nullopt;
        return !elsewhere;
    }

    std::unique_ptr<TestEnvironment> m_environment;
};

int main(int argc, char *argv[])
{
    userChoice = qgetenv("QSG_RENDER_LOOP");
    // As the program starts: the choice is made before the application object.
    QuavermillApp::prepareRendering();
    QGuiApplication app(argc, argv);
    RenderLoopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_renderloop.moc"
