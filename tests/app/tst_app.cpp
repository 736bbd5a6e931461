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
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "TestEnvironment.h"
#include "ThemeManager.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

#include <SQLiteCpp/SQLiteCpp.h>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quavermill_AppPlugin)

// How the user quits, and what has the focus meanwhile: a window, or a read-only text in one that
// the user clicked (the title's value of a song-information window, the playback log's text).
enum class Way { quitItem, quitKey, closeButton };
enum class Focus { main, about, songInfo, songInfoValue, logText };
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Focus)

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

        // The application menu ends with the platform's Quit item, after the about item and a separator.
        QObject *quit = window->findChild<QObject *>(QStringLiteral("quitAction"));
        QVERIFY(quit);
        QCOMPARE(quit->property("shortcut").toInt(), int(QKeySequence::Quit));
        QCOMPARE(quit->property("text").toString(), QStringLiteral("Quit Quavermill"));
        QCOMPARE(menuItems(window->findChild<QObject *>(QStringLiteral("appMenu"))),
                 (QStringList{QStringLiteral("About Quavermill"), QStringLiteral("separator"),
                              QStringLiteral("Quit Quavermill")}));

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
            QCOMPARE(quit->property("text").toString(), QStringLiteral("退出 Quavermill"));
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
        QCOMPARE(quit->property("text").toString(), QStringLiteral("Quit Quavermill"));

        // The shortcuts reach the same actions, in the window that has the focus.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(LocalizationManager::shared().currentLanguage(), QStringLiteral("zh-Hans"));
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
        QTRY_COMPARE(LocalizationManager::shared().currentLanguage(), QStringLiteral("en"));
        // Where the platform binds Ctrl+Q to Quit, each press triggers the Quit item once, whichever of
        // the key's holders Qt hands it to: they take turns. Outside the event loop its quit does nothing.
        if (!QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()) {
            QSignalSpy quits(quit, SIGNAL(triggered(QObject *)));
            for (int press = 1; press <= 3; ++press) {
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                QCOMPARE(quits.count(), press);
            }
            QVERIFY(window->isVisible());
        }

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

    // The menu's keys act from each of the app's windows, whatever has the focus there: each press of
    // a language key switches the language once, and the about key asks for the about window. A
    // read-only text that has the focus keeps its own keys: select all and copy.
    void menuKeysActFromEveryWindow_data()
    {
        QTest::addColumn<Focus>("focus");
        QTest::addRow("in the main window") << Focus::main;
        QTest::addRow("in the about window") << Focus::about;
        QTest::addRow("in a song-information window") << Focus::songInfo;
        QTest::addRow("with a song-information value focused") << Focus::songInfoValue;
        QTest::addRow("with the playback log's text focused") << Focus::logText;
    }
    void menuKeysActFromEveryWindow()
    {
        QFETCH(Focus, focus);
        QQuickWindow *window = qobject_cast<QQuickWindow *>(m_engine->findChild<QWindow *>(QStringLiteral("mainWindow")));
        QVERIFY(window);
        QPointer<QQuickWindow> info = SongInfoWindowManager::shared().openWindow(*m_engine, m_song);
        QVERIFY(info);
        QVERIFY(QTest::qWaitForWindowExposed(info));
        QWindow *target = focusOn(focus, *window, *info);
        QVERIFY(target);

        const QStringList languageLines = ConsoleCapture::linesOf([target] {
            QTest::keyClick(target, Qt::Key_1, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_2, Qt::ControlModifier);
        });
        QCOMPARE(languageLines, (QStringList{QStringLiteral("Language set to: zh-Hans"), QStringLiteral("Language set to: en")}));
        QCOMPARE(LocalizationManager::shared().currentLanguage(), QStringLiteral("en"));

        if (QQuickItem *text = readOnlyText(focus, *window, *info)) {
            QVERIFY(text->hasActiveFocus());
            QVERIFY(!text->property("text").toString().isEmpty());
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            QCOMPARE(text->property("selectedText").toString(), text->property("text").toString());
            QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), text->property("text").toString());
        }

        auto *commands = window->findChild<MenuCommands *>(QStringLiteral("menuCommands"));
        const int aboutRequests = commands->aboutRequestCount();
        QTest::keyClick(target, Qt::Key_Question, Qt::ControlModifier);
        QCOMPARE(commands->aboutRequestCount(), aboutRequests + 1);

        info->close();
        QTRY_VERIFY(!info);
    }

    // Each way out quits through the normal path: the event loop ends and aboutToQuit runs once,
    // with a song-information window open, which goes too. The Quit key acts from each of the app's
    // windows, a read-only text that has the focus there included, where the platform binds Ctrl+Q
    // to Quit, as on a display; offscreen binds no key to it.
    // The statistics close with the first quit, which checks that the running session's time is kept.
    void quittingEndsTheEventLoop_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<Focus>("focus");
        QTest::addColumn<bool>("listening");
        QTest::addRow("the Quit item") << Way::quitItem << Focus::main << true;
        QTest::addRow("Ctrl+Q in the main window") << Way::quitKey << Focus::main << false;
        QTest::addRow("Ctrl+Q in the about window") << Way::quitKey << Focus::about << false;
        QTest::addRow("Ctrl+Q in a song-information window") << Way::quitKey << Focus::songInfo << false;
        QTest::addRow("Ctrl+Q with a song-information value focused") << Way::quitKey << Focus::songInfoValue << false;
        QTest::addRow("Ctrl+Q with the playback log's text focused") << Way::quitKey << Focus::logText << false;
        QTest::addRow("closing the main window") << Way::closeButton << Focus::main << false;
    }
    void quittingEndsTheEventLoop()
    {
        QFETCH(Way, way);
        QFETCH(Focus, focus);
        QFETCH(bool, listening);
        if (way == Way::quitKey && QKeySequence::keyBindings(QKeySequence::Quit).isEmpty())
            QSKIP("The platform binds no key to Quit.");
        // The last row's quit closed the main window, which asked for a quit of its own: it comes
        // here, outside the event loop, where it does nothing.
        QCoreApplication::sendPostedEvents();
        QQuickWindow *window = qobject_cast<QQuickWindow *>(m_engine->findChild<QWindow *>(QStringLiteral("mainWindow")));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QPointer<QQuickWindow> info = SongInfoWindowManager::shared().openWindow(*m_engine, m_song);
        QVERIFY(info);
        QVERIFY(QTest::qWaitForWindowExposed(info));
        QWindow *target = focusOn(focus, *window, *info);
        QVERIFY(target);
        if (listening) {
            StatisticsManager::shared().startPlayingSession(m_song);
            QTest::qWait(1000); // a whole second of listening
        }

        QSignalSpy aboutToQuit(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
        // Inside the event loop: a quit outside it does nothing.
        QTimer::singleShot(0, window, [way, window, target] {
            switch (way) {
            case Way::quitItem:
                QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("quitAction")), "trigger");
                break;
            case Way::quitKey:
                typeQuitKey(target);
                break;
            case Way::closeButton:
                window->close();
                break;
            }
        });
        // An app that does not quit is stopped from here, and the test fails.
        QTimer notQuitting;
        notQuitting.setSingleShot(true);
        connect(&notQuitting, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        notQuitting.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(aboutToQuit.count(), 1);
        QVERIFY(SongInfoWindowManager::shared().windows().isEmpty());
        QVERIFY(!info);
        QVERIFY(!window->isVisible());
        if (listening) {
            QVERIFY(StatisticsDatabase::shared().isClosed());
            SQLite::Database database(StatisticsDatabase::defaultFilePath().toStdString(), SQLite::OPEN_READONLY);
            const int kept =
                database.execAndGet("SELECT accumulatedDuration FROM playingSessions ORDER BY id DESC LIMIT 1").getInt();
            QVERIFY2(kept >= 1, qPrintable(QString::number(kept)));
            QCOMPARE(database.execAndGet("SELECT totalDuration FROM appStatistics WHERE id = 1").getInt(), kept);
        }
    }

    // A row that clicked into the playback log leaves its sheet closed for the next.
    void cleanup()
    {
        if (m_engine)
            mainViewController()->setProperty("showLogViewer", false);
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_app.reset();
    }

private:
    QObject *mainViewController() const
    {
        return m_engine->findChild<QObject *>(QStringLiteral("mainView"))->property("controller").value<QObject *>();
    }

    // Shows and activates the window the focus goes to; a read-only text in it is clicked, as a user
    // does to select from it, and has the focus then. Answers the window, or null where the focus
    // could not be given.
    QWindow *focusOn(Focus focus, QQuickWindow &window, QQuickWindow &info)
    {
        QWindow *target = focus == Focus::about ? window.findChild<QWindow *>(QStringLiteral("aboutWindow"))
            : focus == Focus::songInfo || focus == Focus::songInfoValue ? &info
                                                                        : &window;
        target->show();
        target->requestActivate();
        if (!QTest::qWaitForWindowActive(target))
            return nullptr;
        if (focus != Focus::songInfoValue && focus != Focus::logText)
            return target;
        if (focus == Focus::logText)
            QMetaObject::invokeMethod(window.findChild<QObject *>(QStringLiteral("logViewerAction")), "trigger");
        QQuickItem *text = nullptr;
        if (!QTest::qWaitFor([&] { return (text = readOnlyText(focus, window, info)) && text->isVisible(); }))
            return nullptr;
        const QPointF inside = text->mapToScene(QPointF(text->width() / 2, qMin(text->height() / 2, 20.0)));
        QTest::mouseClick(target, Qt::LeftButton, {}, inside.toPoint());
        return QTest::qWaitFor([text] { return text->hasActiveFocus(); }) ? target : nullptr;
    }

    // Ctrl+Q, event by event as QTest clicks it, but each event only to a window that is still there:
    // the quit closes a song-information window, which may be deleted before the last of them (QTest's
    // click would send the release of Ctrl to it all the same).
    static void typeQuitKey(QWindow *window)
    {
        struct KeyEvent
        {
            bool press;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        const QPointer<QWindow> target = window;
        for (const KeyEvent &event : {KeyEvent{true, Qt::Key_Control, {}}, KeyEvent{true, Qt::Key_Q, Qt::ControlModifier},
                                      KeyEvent{false, Qt::Key_Q, Qt::ControlModifier},
                                      KeyEvent{false, Qt::Key_Control, Qt::ControlModifier}}) {
            if (!target)
                return;
            const QString text = event.key == Qt::Key_Q ? QStringLiteral("q") : QString();
            QTest::simulateEvent(target, event.press, event.key, event.modifiers, text, false);
        }
    }

    // The read-only text the focus goes to, once it is there.
    static QQuickItem *readOnlyText(Focus focus, QQuickWindow &window, QQuickWindow &info)
    {
        if (focus == Focus::songInfoValue)
            return info.findChild<QQuickItem *>(QStringLiteral("titleRow"))->findChild<QQuickItem *>(QStringLiteral("value"));
        if (focus == Focus::logText)
            return window.findChild<QQuickItem *>(QStringLiteral("logContent"));
        return nullptr;
    }

    // The menu's entries: each item's text, "separator" for a separator.
    static QStringList menuItems(QObject *menu)
    {
        QStringList entries;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            entries << (item->inherits("QQuickMenuSeparator") ? QStringLiteral("separator") : item->property("text").toString());
        }
        return entries;
    }

    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<QuavermillApp> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    const Song m_song{QStringLiteral("Neon Rain"), QStringLiteral("Ada"), QStringLiteral("Night"), 1, 2024, {}, 200.0,
                      QStringLiteral("/nowhere/song.mp3"), QStringLiteral("default_album")};
};

QTEST_MAIN(AppTest)
#include "tst_app.moc"
