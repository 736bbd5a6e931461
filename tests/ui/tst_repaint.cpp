// The main window on the software renderer, which repaints only the regions it marks dirty: a view
// that scrolls or opens and closes must leave the window as it found it. What the window really
// shows is the offscreen backing store, which keeps every partial repaint as it landed;
// QQuickWindow::grabWindow() is no witness here.
#include "ConsoleCapture.h"
#include "MainViewController.h"
#include "MainWindowFixture.h"
#include "PlayModeTab.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QWheelEvent>
#include <QtTest>

namespace {

// The window as the offscreen screen shows it: its backing store.
QImage shown(QQuickWindow *window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ by more than a gradient's rounding: a gradient repainted from another span
// start may land one step off.
int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int step = std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
            count += step > 6 ? 1 : 0;
        }
    }
    return count;
}

// A notch of a mouse wheel turned briskly (a notch every 20 ms), so that the page flicks on as
// it does under a hand. Negative scrolls down.
void turnWheel(QQuickWindow *window, const QPointF &scenePoint, int angleDelta)
{
    static ulong timestamp = 2'000'000'000;
    timestamp += 20;
    QWheelEvent event(scenePoint, window->mapToGlobal(scenePoint), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(window, &event);
    QTest::qWait(20);
}

} // namespace

class RepaintTest : public QObject
{
    Q_OBJECT

public:
    // The fault lives in the software renderer's partial repaints, and only the offscreen screen's
    // grab reads what they left: both are this test's subject, whatever the environment says.
    static void initMain()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }

private slots:
    void init();
    void cleanup();

    void viewsLeaveTheWindowAsTheyFoundIt_data();
    void viewsLeaveTheWindowAsTheyFoundIt();

private:
    std::unique_ptr<TestEnvironment> m_environment;
};

void RepaintTest::init()
{
    m_environment = std::make_unique<TestEnvironment>();
    UserDefaults::remove(QStringLiteral("AppLanguage"));
}

void RepaintTest::cleanup() { m_environment.reset(); }

void RepaintTest::viewsLeaveTheWindowAsTheyFoundIt_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("page"); // the scrolling page the wheel turns
    QTest::addColumn<int>("theme");
    // The statistics cards pass under the toolbar and out of the page's clip.
    QTest::newRow("statistics, light") << "statistics" << "statisticsPage" << 0;
    QTest::newRow("statistics, dark") << "statistics" << "statisticsPage" << 4;
    QTest::newRow("settings sheet") << "settings" << "" << 4;
    QTest::newRow("laboratory sheet") << "laboratory" << "" << 4;
}

void RepaintTest::viewsLeaveTheWindowAsTheyFoundIt()
{
    QFETCH(QString, view);
    QFETCH(QString, page);
    QFETCH(int, theme);
    MainWindowFixture fixture;
    QVERIFY(fixture.load());
    fixture.themeManager.setThemeAt(theme);
    QQuickWindow *window = fixture.window();
    MainViewController *main = fixture.controller();
    QTest::qWait(700);
    const QImage before = shown(window);

    ConsoleCapture::linesOf([&] {
        if (view == QStringLiteral("statistics"))
            main->setSelectedTab(int(PlayModeTab::Statistics));
        else if (view == QStringLiteral("settings"))
            main->setShowSettings(true);
        else
            main->setShowLaboratory(true);
        (void)QTest::qWaitFor([&] { return page.isEmpty() || fixture.find(page) != nullptr; }, 5000);
        QTest::qWait(700);
    });
    if (!page.isEmpty()) {
        QQuickItem *scroller = fixture.item(page);
        const QPointF inside = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
        // Down far enough that whole cards pass out of the page's top, and back.
        for (int turn = -1; turn <= 1; turn += 2) {
            for (int notch = 0; notch < 40; ++notch)
                turnWheel(window, inside, 120 * turn);
            QTest::qWait(1500);
            if (turn < 0 && view == QStringLiteral("statistics"))
                QVERIFY2(scroller->property("contentY").toDouble() > 400, "the page scrolled too little to test anything");
        }
    }
    ConsoleCapture::linesOf([&] {
        main->setSelectedTab(int(PlayModeTab::Songs));
        main->setShowLaboratory(false);
        main->setShowSettings(false);
        QTest::qWait(1000);
    });

    const QImage after = shown(window);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QStringLiteral(", "), QStringLiteral("-"));
    after.save(TestEnvironment::artifactsFolder() + QStringLiteral("/repaint-%1.png").arg(name).replace(QLatin1Char(' '), QLatin1Char('-')));
    QCOMPARE(differingPixels(before, after, QRect(0, 0, window->width(), 52)), 0); // the toolbar band
    QCOMPARE(differingPixels(before, after, before.rect()), 0);
}

QTEST_MAIN(RepaintTest)
#include "tst_repaint.moc"
