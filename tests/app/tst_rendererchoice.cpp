// The renderer the app's windows use. Under Xvfb OpenGL is Mesa's software rasterizer, where Qt's
// OpenGL renderer would redraw the whole window at every animation frame: the app renders with
// Qt Quick's software backend there. A backend the user chose in Qt's variables stays. Where no
// OpenGL context can be made at all, where Qt's default would abort at the first window, the app
// renders with the software backend too. The backend is fixed once per process, so each case is
// a run of its own: CMake sets the environment and what to expect.
#include "ConsoleCapture.h"
#include "QuavermillApp.h"
#include "Song.h"
#include "SongInfoWindowManager.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quavermill_AppPlugin)

class RendererChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_environment = std::make_unique<TestEnvironment>();
        UserDefaults::setValue(QStringLiteral("AppLanguage"), QStringLiteral("en"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quavermill-test-bus");
    }

    void theWindowsRenderWithTheChosenBackend()
    {
        // "software" or "opengl".
        const QByteArray expected = qgetenv("QUAVERMILL_EXPECTED_BACKEND");
        const QString expectedLine = qEnvironmentVariable("QUAVERMILL_EXPECTED_LINE");
        QVERIFY2(!expected.isEmpty() && !expectedLine.isEmpty(), "the test's CMake case sets what to expect");

        QuavermillApp app;
        QQmlEngine engine;
        ConsoleCapture console;
        QVERIFY(app.buildScenes(engine));
        const QStringList lines = console.finish().filter(QStringLiteral("[Rendering] "));
        // The probe's context is gone again.
        QVERIFY(!QOpenGLContext::currentContext());

        auto *window = qobject_cast<QQuickWindow *>(engine.findChild<QWindow *>(QStringLiteral("mainWindow")));
        QVERIFY(window);
        const std::optional<QSGRendererInterface::GraphicsApi> main = apiOfNextFrame(*window);
        QVERIFY2(main, "the main window rendered no frame");

        // A song-information window, made later, renders as the main window does.
        const Song song(QStringLiteral("Neon Rain"), QStringLiteral("Ada"), QStringLiteral("Night"), 1, 2024, {}, 200.0,
                        QStringLiteral("/nowhere/song.mp3"), QStringLiteral("default_album"));
        QPointer<QQuickWindow> info = SongInfoWindowManager::shared().openWindow(engine, song);
        QVERIFY(info);
        const std::optional<QSGRendererInterface::GraphicsApi> later = apiOfNextFrame(*info);
        QVERIFY2(later, "the information window rendered no frame");
        QCOMPARE(*later, *main);
        info->close();

        QCOMPARE(*main, expected == "software" ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
        // One line says which and why.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(expectedLine), qPrintable(lines.first()));
    }

private:
    // The graphics API the window's next frame was rendered with; none when no frame came.
    static std::optional<QSGRendererInterface::GraphicsApi> apiOfNextFrame(QQuickWindow &window)
    {
        // Signalled on the render thread where the user chose the threaded loop.
        std::atomic<bool> swapped{false};
        const QMetaObject::Connection connection = QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; }, Qt::DirectConnection);
        const bool rendered = QTest::qWaitForWindowExposed(&window)
            && (window.update(), QTest::qWaitFor([&] { return swapped.load(); }, 20000));
        QObject::disconnect(connection);
        if (!rendered || !window.rendererInterface())
            return std::nullopt;
        return window.rendererInterface()->graphicsApi();
    }

    std::unique_ptr<TestEnvironment> m_environment;
};

int main(int argc, char *argv[])
{
    // As the program starts: the render loop before the application object, the renderer with
    // the scenes.
    QuavermillApp::prepareRendering();
    QGuiApplication app(argc, argv);
    RendererChoiceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rendererchoice.moc"
