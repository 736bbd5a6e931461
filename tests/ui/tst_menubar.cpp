// The app's own main window (Main.qml) in each of the nineteen themes: the menu bar's titles, as
// rendered, read on the bar at WCAG's 4.5:1, closed and with their menu open.
#include "AppTheme.h"
#include "ColorContrast.h"
#include "MainWindowFixture.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QQuickItem>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quavermill_AppPlugin)

namespace {

// The menu bar's titles, left to right.
QList<QQuickItem *> titlesOf(QQuickItem *menuBar)
{
    QList<QQuickItem *> titles;
    auto *row = menuBar->property("contentItem").value<QQuickItem *>();
    if (!row)
        return titles;
    for (QQuickItem *child : row->childItems()) {
        if (child->inherits("QQuickMenuBarItem"))
            titles.append(child);
    }
    return titles;
}

// The title's background, read just inside its top-left corner, and the contrast to it of the
// pixel of its text that stands out most (the core of a glyph's stem carries the text's colour).
double titleContrast(const QImage &frame, QQuickItem *title, qreal scale, QColor *background)
{
    const QRect area = QRectF(title->mapToScene(QPointF(0, 0)) * scale, title->size() * scale).toRect();
    *background = frame.pixelColor(area.topLeft() + QPoint(1, 1));
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, ColorContrast::ratio(frame.pixelColor(x, y), *background));
    return best;
}

} // namespace

class MenuBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void titlesReadInEveryTheme_data();
    void titlesReadInEveryTheme();

private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<MainWindowFixture> m_window;
};

void MenuBarTest::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    UserDefaults::setValue(QStringLiteral("AppLanguage"), QStringLiteral("en"));
    m_window = std::make_unique<MainWindowFixture>();
    QVERIFY(m_window->load(QUrl(QStringLiteral("qrc:/Quavermill/App/Main.qml"))));
}

void MenuBarTest::cleanupTestCase()
{
    m_window.reset();
    m_environment.reset();
}

void MenuBarTest::titlesReadInEveryTheme_data()
{
    QTest::addColumn<int>("theme");
    const QList<AppTheme> &themes = AppTheme::builtInThemes();
    for (int i = 0; i < themes.size(); ++i)
        QTest::addRow("%s", qPrintable(themes.at(i).name)) << i;
}

void MenuBarTest::titlesReadInEveryTheme()
{
    QFETCH(int, theme);
    m_window->themeManager.setThemeAt(theme);
    QQuickWindow *window = m_window->window();
    auto *menuBar = window->property("menuBar").value<QQuickItem *>();
    QVERIFY(menuBar);
    const QList<QQuickItem *> titles = titlesOf(menuBar);
    QCOMPARE(titles.size(), 3);

    const QString name = AppTheme::builtInThemes().at(theme).name;
    const QImage closed = m_window->render(QStringLiteral("menubar-%1.png").arg(name));
    const qreal scale = closed.width() / window->width();
    for (QQuickItem *title : titles) {
        QColor background;
        const double contrast = titleContrast(closed, title, scale, &background);
        QVERIFY2(contrast >= ColorContrast::readableRatio,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(title->property("text").toString(), background.name())
                                .arg(contrast)));
    }

    // An open menu marks its title; it is closed again before the verdict, for the next theme.
    QQuickItem *first = titles.first();
    QTest::mouseClick(window, Qt::LeftButton, {}, first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint());
    QTRY_VERIFY(first->property("highlighted").toBool());
    const QImage open = m_window->render(QStringLiteral("menubar-%1-open.png").arg(name));
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!first->property("highlighted").toBool());
    QColor mark;
    const double contrast = titleContrast(open, first, scale, &mark);
    QVERIFY2(contrast >= ColorContrast::readableRatio, qPrintable(QStringLiteral("open, on %1: %2").arg(mark.name()).arg(contrast)));
}

QTEST_MAIN(MenuBarTest)
#include "tst_menubar.moc"
