// The application entry: the analytics start, the window and its menus, on the shared stores in a
// temporary folder.
#include "AnalyticsClient.h"
#include "AppSettingsManager.h"
#include "ConsoleCapture.h"
#include "LocalizationManager.h"
#include "MenuCommands.h"
#include "MusicPlayerManager.h"
#include "QuavermillApp.h"
#include "Song.h"
#include "SongInfoWindowManager.h"
#include "TestEnvironment.h"
#include "ThemeManager.h"
#include "UserDefaults.h"

#include <QQmlEngine>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quavermill_AppPlugin)

class AppTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_environment = std::make_unique<TestEnvironment>();
        UserDefaults::setValue(QStringLiteral("AppLanguage"), QStringLiteral("en"));
    }

    // Started once, with the configured identifier, before any of the app's objects exists.
    void analyticsStartsOnceWithoutSending()
    {
        QVERIFY(!AnalyticsClient::shared().isStarted());
        QCOMPARE(AnalyticsClient::defaultIdentifier().size(), 36);
        QCOMPARE(AnalyticsClient::defaultIdentifier(), AnalyticsClient::defaultIdentifier().toUpper());
        QVERIFY(!QUuid::fromString(AnalyticsClient::defaultIdentifier()).isNull());

        m_app = std::make_unique<QuavermillApp>();
        QVERIFY(AnalyticsClient::shared().isStarted());
        QCOMPARE(AnalyticsClient::shared().startCount(), 1);
        QCOMPARE(AnalyticsClient::shared().appIdentifier(), AnalyticsClient::defaultIdentifier());
        QVERIFY(!AnalyticsClient::shared().isSending());
        QVERIFY(!AnalyticsClient::shared().start(QStringLiteral("again")));
        QCOMPARE(AnalyticsClient::shared().appIdentifier(), AnalyticsClient::defaultIdentifier());
    }

    // The app's player is made on the shared stores; without a session bus it says so once and
    // plays on without media keys.
    void thePlayerCarriesOnWithoutASessionBus()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quavermill-test-bus");
        AppSettingsManager::shared().setPlayMode(QStringLiteral("shuffle"));
        ConsoleCapture console;
        MusicPlayerManager &player = m_app->musicPlayer();
        QCOMPARE(console.lines().filter(QStringLiteral("[MPRIS] ")).size(), 1);
        QCOMPARE(player.playModeText(), QStringLiteral("shuffle"));
        player.seek(3.0); // no song, no bus: nothing breaks
        QCOMPARE(player.currentTime(), 0.0);
        QCOMPARE(&m_app->musicPlayer(), &player);
    }

    void windowAndMenus()
    {
        m_engine = std::make_unique<QQmlEngine>();
        QVERIFY(m_app->buildScenes(*m_engine));
        QQuickWindow *window = m_engine->findChild<QQuickWindow *>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->minimumSize(), QSize(900, 600));

        auto *commands = window->findChild<MenuCommands *>(QStringLiteral("menuCommands"));
        QVERIFY(commands);
        QCOMPARE(commands->aboutTitle(), QStringLiteral("About Quavermill"));
        QCOMPARE(commands->languageTitle(), QStringLiteral("Language"));
        QCOMPARE(commands->simplifiedChineseTitle(), QStringLiteral("简体中文"));
        QCOMPARE(commands->englishTitle(), QStringLiteral("English"));

        QObject *chinese = window->findChild<QObject *>(QStringLiteral("chineseAction"));
        QObject *english = window->findChild<QObject *>(QStringLiteral("englishAction"));
        QObject *languageMenu = window->findChild<QObject *>(QStringLiteral("languageMenu"));
        QVERIFY(chinese && english && languageMenu);
        QCOMPARE(chinese->property("shortcut").toString(), QStringLiteral("Ctrl+1"));
        QCOMPARE(english->property("shortcut").toString(), QStringLiteral("Ctrl+2"));
        QCOMPARE(window->findChild<QObject *>(QStringLiteral("helpAboutAction"))->property("shortcut").toString(),
                 QStringLiteral("Ctrl+?"));
        QVERIFY(window->findChild<QObject *>(QStringLiteral("appAboutAction"))->property("shortcut").toString().isEmpty());

        // The language actions switch the language, rewrite the stored choice and retitle the menus.
        {
            ConsoleCapture console;
            QMetaObject::invokeMethod(chinese, "trigger");
            QCOMPARE(LocalizationManager::shared().currentLanguage(), QStringLiteral("zh-Hans"));
            QCOMPARE(UserDefaults::value(QStringLiteral("AppLanguage")).toString(), QStringLiteral("zh-Hans"));
            QCOMPARE(UserDefaults::value(QStringLiteral("AppleLanguages")).toStringList(),
                     QStringList{QStringLiteral("zh-Hans")});
            QCOMPARE(languageMenu->property("title").toString(), QStringLiteral("语言"));
            QCOMPARE(commands->aboutTitle(), QStringLiteral("关于 Quavermill"));
            // The literals keep the language of the launch.
            QCOMPARE(chinese->property("text").toString(), QStringLiteral("简体中文"));
            // Choosing the current language again still rewrites it and prints the line.
            QMetaObject::invokeMethod(chinese, "trigger");
            QCOMPARE(console.lines(), (QStringList{QStringLiteral("Language set to: zh-Hans"),
                                                   QStringLiteral("Language set to: zh-Hans")}));
        }
        window->grabWindow().save(TestEnvironment::artifactsFolder() + QStringLiteral("/app-window-zh.png"));
        QMetaObject::invokeMethod(english, "trigger");
        QCOMPARE(LocalizationManager::shared().currentLanguage(), QStringLiteral("en"));
        QCOMPARE(languageMenu->property("title").toString(), QStringLiteral("Language"));

        // The shortcuts reach the same actions.
        QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(LocalizationManager::shared().currentLanguage(), QStringLiteral("zh-Hans"));
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
        QTRY_COMPARE(LocalizationManager::shared().currentLanguage(), QStringLiteral("en"));

        // Each about item asks for the about window again.
        QWindow *about = window->findChild<QWindow *>(QStringLiteral("aboutWindow"));
        QVERIFY(about);
        QVERIFY(!about->isVisible());
        QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("helpAboutAction")), "trigger");
        QTRY_VERIFY(about->isVisible());
        QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("appAboutAction")), "trigger");
        QCOMPARE(commands->aboutRequestCount(), 2);
        window->grabWindow().save(TestEnvironment::artifactsFolder() + QStringLiteral("/app-window.png"));

        // The about window shares the main window's theme manager: its colour follows a theme choice.
        m_app->themeManager().setThemeAt(4);
        QVERIFY(m_app->themeManager().currentTheme().isDark());
        QTRY_COMPARE(about->property("color").value<QColor>(), QColor(0x1E, 0x1E, 0x1E));
        QCOMPARE(window->property("color").value<QColor>(), QColor(0x1E, 0x1E, 0x1E));
    }

    // With a song-information window open, closing the main window still quits through the
    // normal path (the event loop ends, aboutToQuit runs) and the information window goes too.
    void closingTheMainWindowQuits()
    {
        QQuickWindow *window = qobject_cast<QQuickWindow *>(m_engine->findChild<QWindow *>(QStringLiteral("mainWindow")));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        const Song song(QStringLiteral("Neon Rain"), QStringLiteral("Ada"), QStringLiteral("Night"), 1, 2024, {}, 200.0,
                        QStringLiteral("/nowhere/song.mp3"), QStringLiteral("default_album"));
        QPointer<QQuickWindow> info = SongInfoWindowManager::shared().openWindow(*m_engine, song);
        QVERIFY(info);
        QVERIFY(QTest::qWaitForWindowExposed(info));

        QSignalSpy aboutToQuit(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, window, &QWindow::close);
        // An app that does not quit is stopped from here, and the test fails.
        QTimer notQuitting;
        notQuitting.setSingleShot(true);
        connect(&notQuitting, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        notQuitting.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(aboutToQuit.count(), 1);
        QVERIFY(SongInfoWindowManager::shared().windows().isEmpty());
        QVERIFY(!info);
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_app.reset();
    }

private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<QuavermillApp> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
};

QTEST_MAIN(AppTest)
#include "tst_app.moc"
