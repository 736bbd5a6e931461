// The sheets of the main window and the laboratory's confirmation, offscreen on real stores and a
// real statistics database in a temporary folder: Escape closes every sheet, the confirmation is
// the app's own alert (Escape and Cancel answer no, Confirm resets), a reset whose statistics
// cannot be emptied says so on the screen, and the warning tells what the reset forgets.
#include "ConsoleCapture.h"
#include "EventLoopWatch.h"
#include "LaboratoryViewModel.h"
#include "MainViewController.h"
#include "MainWindowFixture.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class SheetsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_environment = std::make_unique<TestEnvironment>();
        UserDefaults::remove(QStringLiteral("AppLanguage"));
    }
    void cleanup() { m_environment.reset(); }

    void escapeClosesEverySheet_data();
    void escapeClosesEverySheet();
    void confirmationIsTheAppsOwnAlert();
    void warningTellsWhatTheResetForgets_data();
    void warningTellsWhatTheResetForgets();
    void busyStatisticsDatabaseShowsOnScreen_data();
    void busyStatisticsDatabaseShowsOnScreen();
    void cornersFollowTheSheetsRounding_data();
    void cornersFollowTheSheetsRounding();

private:
    // The laboratory over the settings sheet, as the help menu opens it.
    static bool openLaboratory(MainWindowFixture &app);
    static bool shown(MainWindowFixture &app, const QString &objectName);

    std::unique_ptr<TestEnvironment> m_environment;
};

bool SheetsTest::openLaboratory(MainWindowFixture &app)
{
    app.controller()->setShowLaboratory(true);
    return QTest::qWaitFor([&] { return shown(app, QStringLiteral("cleanDataRow")); });
}

bool SheetsTest::shown(MainWindowFixture &app, const QString &objectName)
{
    auto *item = qobject_cast<QQuickItem *>(app.find(objectName));
    return item && item->isVisible() && item->opacity() > 0;
}

void SheetsTest::escapeClosesEverySheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("content"); // an item of the sheet's view
    QTest::newRow("settings") << "settings" << "doneButton";
    QTest::newRow("log viewer") << "logViewer" << "logContent";
    QTest::newRow("laboratory") << "laboratory" << "cleanDataRow";
}

void SheetsTest::escapeClosesEverySheet()
{
    QFETCH(QString, sheet);
    QFETCH(QString, content);
    MainWindowFixture app;
    QVERIFY(app.load());
    MainViewController *main = app.controller();
    const QByteArray flag = "show" + sheet.left(1).toUpper().toLatin1() + sheet.mid(1).toLatin1();
    QVERIFY(main->setProperty(flag.constData(), true));
    QTRY_VERIFY(shown(app, content));

    QTest::keyClick(app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!main->property(flag.constData()).toBool());
    QTRY_VERIFY(!app.find(content));
    if (sheet == QStringLiteral("laboratory")) {
        // Only the top sheet goes: the settings screen under the laboratory stays, and the next
        // Escape closes it.
        QVERIFY(main->showSettings());
        QVERIFY(shown(app, QStringLiteral("doneButton")));
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QTRY_VERIFY(!main->showSettings());
    }
}

void SheetsTest::confirmationIsTheAppsOwnAlert()
{
    MainWindowFixture app;
    app.player.setVolume(0.25f);
    QVERIFY(app.load());
    QVERIFY(openLaboratory(app));
    auto *lab = qobject_cast<LaboratoryViewModel *>(app.find(QStringLiteral("laboratoryModel")));
    QVERIFY(lab);

    // The clean-data row asks first, in the theme's colours, Confirm drawn red.
    app.click(QStringLiteral("cleanDataRow"));
    QTRY_VERIFY(shown(app, QStringLiteral("confirmationCard")));
    QCOMPARE(app.item(QStringLiteral("confirmationTitle"))->property("text").toString(), QStringLiteral("Warning"));
    QCOMPARE(app.item(QStringLiteral("confirmationMessage"))->property("text").toString(),
             app.localization.localizedString(QStringLiteral("clean_data_confirmation")));
    QQuickItem *confirm = app.item(QStringLiteral("confirmationConfirmButton"));
    QQuickItem *cancel = app.item(QStringLiteral("confirmationCancelButton"));
    QCOMPARE(confirm->property("text").toString(), QStringLiteral("Confirm"));
    QCOMPARE(cancel->property("text").toString(), QStringLiteral("Cancel"));
    QVERIFY(confirm->property("destructive").toBool());
    QVERIFY(!cancel->property("destructive").toBool());
    const QImage shot = app.render(QStringLiteral("laboratory-alert-en.png"));
    const QPointF plate = confirm->mapToScene(QPointF(6, confirm->height() / 2));
    const QColor red = shot.pixelColor((plate * shot.devicePixelRatio()).toPoint());
    QVERIFY2(red.red() > 200 && red.green() < 120 && red.blue() < 120, qPrintable(red.name()));
    // A dark theme draws the card dark.
    app.themeManager.setThemeAt(4);
    QVERIFY(app.themeManager.currentTheme().isDark());
    app.render(QStringLiteral("laboratory-alert-dark-en.png"));

    // Escape answers no: the alert goes, the laboratory stays, nothing is reset.
    QTest::keyClick(app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!lab->showConfirmation());
    QTRY_VERIFY(!shown(app, QStringLiteral("confirmationCard")));
    QVERIFY(app.controller()->showLaboratory());
    QCOMPARE(app.settings.settings().volume, 0.25f);

    // So does Cancel.
    app.click(QStringLiteral("cleanDataRow"));
    QTRY_VERIFY(shown(app, QStringLiteral("confirmationCard")));
    app.click(QStringLiteral("confirmationCancelButton"));
    QTRY_VERIFY(!shown(app, QStringLiteral("confirmationCard")));
    QVERIFY(app.controller()->showLaboratory());
    QCOMPARE(app.settings.settings().volume, 0.25f);

    // Confirm resets and closes the laboratory.
    app.click(QStringLiteral("cleanDataRow"));
    QTRY_VERIFY(shown(app, QStringLiteral("confirmationCard")));
    ConsoleCapture console;
    app.click(QStringLiteral("confirmationConfirmButton"));
    QTRY_VERIFY(!app.controller()->showLaboratory());
    QCOMPARE(app.settings.settings().volume, 0.7f);
    QVERIFY(console.finish().contains(QStringLiteral("Statistics database reset completed")));
}

void SheetsTest::warningTellsWhatTheResetForgets_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("named"); // what the text must name
    QTest::newRow("en") << "en"
                        << QStringList{QStringLiteral("music folder"), QStringLiteral("language"),
                                       QStringLiteral("statistics"), QStringLiteral("Favorites"),
                                       QStringLiteral("playlists")};
    QTest::newRow("zh-Hans") << "zh-Hans"
                             << QStringList{QStringLiteral("音乐文件夹"), QStringLiteral("语言"),
                                            QStringLiteral("统计"), QStringLiteral("喜欢"),
                                            QStringLiteral("播放列表")};
}

void SheetsTest::warningTellsWhatTheResetForgets()
{
    QFETCH(QString, language);
    QFETCH(QStringList, named);
    MainWindowFixture app(language);
    LaboratoryViewModel lab;
    lab.setServices(&app.services);
    const QString warning = lab.confirmationMessage();
    for (const QString &part : named)
        QVERIFY2(warning.contains(part), qPrintable(part + QStringLiteral(" not in: ") + warning));
    // It no longer claims that the library is kept as it is: the folder is forgotten.
    QVERIFY(!warning.contains(QStringLiteral("the library are kept")));
}

void SheetsTest::busyStatisticsDatabaseShowsOnScreen_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("zh-Hans") << "zh-Hans";
}

void SheetsTest::busyStatisticsDatabaseShowsOnScreen()
{
    QFETCH(QString, language);
    UserDefaults::setValue(QStringLiteral("AppLanguage"), language);
    MainWindowFixture app(language);
    app.player.setVolume(0.25f);
    UserDefaults::setValue(QStringLiteral("MusicFolderPath"), QStringLiteral("/music"));
    QVERIFY(app.load());
    QVERIFY(openLaboratory(app));
    // The screen's model goes with the screen: held weakly.
    QPointer<LaboratoryViewModel> lab = qobject_cast<LaboratoryViewModel *>(app.find(QStringLiteral("laboratoryModel")));
    QVERIFY(lab);
    QVERIFY(!shown(app, QStringLiteral("cleanDataFailure")));

    // Another connection holds the database's write lock for as long as the reset may wait.
    const QString databasePath = app.database.filePath();
    auto holder = std::make_unique<SQLite::Database>(databasePath.toStdString(), SQLite::OPEN_READWRITE);
    holder->exec("BEGIN EXCLUSIVE");

    app.click(QStringLiteral("cleanDataRow"));
    QTRY_VERIFY(shown(app, QStringLiteral("confirmationCard")));
    ConsoleCapture console;
    const EventLoopWatch watch;
    app.click(QStringLiteral("confirmationConfirmButton"));

    // The click returns at once: the steps before the statistics have run, and the screen shows
    // that the reset is under way, with its buttons off.
    QVERIFY(console.lines().contains(QStringLiteral("UserDefaults cleared")));
    QVERIFY(!UserDefaults::contains(QStringLiteral("MusicFolderPath")));
    QCOMPARE(app.settings.settings().volume, 0.7f);
    QVERIFY(lab->resetting());
    QTRY_VERIFY(shown(app, QStringLiteral("cleanDataBusy")));
    QVERIFY(!app.item(QStringLiteral("cleanDataRow"))->isEnabled());
    QVERIFY(!app.item(QStringLiteral("laboratoryDoneButton"))->isEnabled());
    app.render(QStringLiteral("laboratory-resetting-%1.png").arg(language));

    // The lock outlasts the reset's wait: the statistics keep their rows, the screen stays and
    // says so, and the window answered all along.
    QTRY_VERIFY_WITH_TIMEOUT(shown(app, QStringLiteral("cleanDataFailure")), 3 * StatisticsDatabase::busyTimeoutMilliseconds);
    holder.reset();
    QVERIFY2(watch.longestGapMilliseconds() < StatisticsDatabase::busyTimeoutMilliseconds / 2,
             qPrintable(QString::number(watch.longestGapMilliseconds())));
    const QStringList lines = console.finish();
    QVERIFY(lines.contains(QStringLiteral("Failed to reset statistics database: database is locked")));
    SQLite::Database reader(databasePath.toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(reader.execAndGet("SELECT COUNT(*) FROM appStatistics").getInt64(), 1);
    QVERIFY(app.controller()->showLaboratory());
    QVERIFY(!lab->resetting());
    QVERIFY(!shown(app, QStringLiteral("cleanDataBusy")));
    QVERIFY(app.item(QStringLiteral("cleanDataRow"))->isEnabled());
    QCOMPARE(app.item(QStringLiteral("cleanDataFailureText"))->property("text").toString(),
             app.localization.localizedString(QStringLiteral("clean_data_statistics_failed")));
    QCOMPARE(app.item(QStringLiteral("cleanDataFailureDetail"))->property("text").toString(), QStringLiteral("database is locked"));
    app.render(QStringLiteral("laboratory-statistics-failed-%1.png").arg(language));

    // Once the database is free again, another reset goes through and closes the screen.
    app.click(QStringLiteral("cleanDataRow"));
    QTRY_VERIFY(shown(app, QStringLiteral("confirmationCard")));
    app.render(QStringLiteral("laboratory-alert-%1.png").arg(language));
    QVERIFY(lab->statisticsResetFailed());
    app.click(QStringLiteral("confirmationConfirmButton"));
    QTRY_VERIFY(!app.controller()->showLaboratory());
    QVERIFY(lab.isNull() || !lab->statisticsResetFailed());
}

void SheetsTest::cornersFollowTheSheetsRounding_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("theme");
    for (const QString &sheet : {QStringLiteral("settings"), QStringLiteral("laboratory")}) {
        QTest::addRow("%s, light", qPrintable(sheet)) << sheet << 0;
        QTest::addRow("%s, dark", qPrintable(sheet)) << sheet << 4;
    }
}

// The header's top corners and the footer's bottom corners follow the sheet's rounding: a pixel
// just inside a corner, outside the rounding, shows what lies beside the sheet, not the band.
void SheetsTest::cornersFollowTheSheetsRounding()
{
    QFETCH(QString, sheet);
    QFETCH(int, theme);
    MainWindowFixture app;
    QVERIFY(app.load());
    app.themeManager.setThemeAt(theme);
    if (sheet == QStringLiteral("laboratory"))
        QVERIFY(openLaboratory(app));
    else
        app.controller()->setShowSettings(true);
    QTRY_VERIFY(shown(app, sheet + QStringLiteral("Footer")));
    QQuickItem *header = app.item(sheet + QStringLiteral("Header"));
    QQuickItem *footer = app.item(sheet + QStringLiteral("Footer"));
    const QImage shot = app.render(QStringLiteral("%1-corners-%2.png").arg(sheet).arg(theme));
    const qreal scale = shot.devicePixelRatio();
    const auto at = [&](QQuickItem *item, QPointF point) { return shot.pixelColor((item->mapToScene(point) * scale).toPoint()); };
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4 && qAbs(a.blue() - b.blue()) <= 4;
    };

    struct Corner
    {
        const char *name;
        QQuickItem *band;
        QPointF point;   // the band's corner
        QPointF inward;  // one step into the band, diagonally
    };
    const qreal right = header->width() - 1;
    const qreal bottom = footer->height() - 1;
    const QList<Corner> corners = {
        {"top left", header, {0, 0}, {1, 1}},
        {"top right", header, {right, 0}, {-1, 1}},
        {"bottom left", footer, {0, bottom}, {1, -1}},
        {"bottom right", footer, {right, bottom}, {-1, -1}},
    };
    for (const Corner &corner : corners) {
        const QColor inside = at(corner.band, corner.point + corner.inward);
        const QColor beside = at(corner.band, corner.point + QPointF(-3 * corner.inward.x(), corner.inward.y()));
        const QColor band = at(corner.band, corner.point + 14 * corner.inward);
        QVERIFY2(!near(band, beside), corner.name); // the band itself stands out from what lies beside
        QVERIFY2(near(inside, beside), qPrintable(QStringLiteral("%1: %2 beside the sheet, %3 inside its corner")
                                                      .arg(QLatin1String(corner.name), beside.name(), inside.name())));
    }
}

QTEST_MAIN(SheetsTest)
#include "tst_sheets.moc"
