/*
 * Checks the built-in theme table, exact theme colours, how ThemeManager restores and saves the
 * chosen theme, and the contrast helpers that the menu bar colours depend on. The table checks
 * read AppTheme::builtInThemes() directly. They find entries by name with indexOf and read single
 * colours by property name through AppTheme's meta-object. The manager tests share one
 * TestEnvironment's documents folder, which init() renews before each test and each data row. A
 * test therefore starts with no settings document unless saveThemeName writes one through a store
 * of its own.
 */
#include "AppSettingsManager.h"
#include "AppTheme.h"
#include "ColorContrast.h"
#include "CoreTestSupport.h"
#include "TestEnvironment.h"
#include "ThemeManager.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class ThemesTest : public QObject
{
    Q_OBJECT

private:
    // Made once in initTestCase and kept for the whole run; its documents folder holds the
    // settings document that the stores read and write.
    std::unique_ptr<TestEnvironment> m_env;

    // Where a saved settings document lands; checked for existence before and after a save.
    QString documentPath() const { return m_env->documentsFolder() + QStringLiteral("/AppSettings.json"); }

    // Each call hands back a store of its own, so a manager built on a new one sees only what is
    // on disk, as a later launch would.
    static std::unique_ptr<AppSettingsManager> settingsStore() { return makeStore<AppSettingsManager>(nullptr); }

    // Writes the name as the selected theme and saves it, then drops the store, so the manager
    // under test can find the name only in the document. ConsoleCapture collects and drops the
    // save's printed lines.
    void saveThemeName(const QString &name)
    {
        auto store = settingsStore();
        store->setSelectedThemeId(name);
        ConsoleCapture::linesOf([&] { QVERIFY(store->saveSettings()); });
    }

    // Position of the entry whose name matches exactly, letter case included; -1 when no entry has
    // that name.
    static int indexOf(const QString &name)
    {
        const QList<AppTheme> &themes = AppTheme::builtInThemes();
        for (int i = 0; i < themes.size(); ++i) {
            if (themes.at(i).name == name)
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    // Each test and each data row starts from a fresh documents folder, so a document saved by one
    // row cannot decide the next row's result.
    void init() { recreateFolder(m_env->documentsFolder()); }

    // Fixes the table's size and order. Since the names are checked to be distinct, indexOf
    // returns each theme's own position, so the dark flag must be false for the first four entries
    // and true for the other fifteen.
    void tableHoldsNineteenDistinctThemes()
    {
        const QList<AppTheme> &themes = AppTheme::builtInThemes();
        QCOMPARE(themes.size(), 19);
        QCOMPARE(themes.first().name, QStringLiteral("Ocean"));
        QCOMPARE(themes.at(3).name, QStringLiteral("Forest"));
        QCOMPARE(themes.at(9).name, QStringLiteral("Deep Ocean"));
        QCOMPARE(themes.last().name, QStringLiteral("Coffee"));
        QSet<QString> names;
        for (const AppTheme &theme : themes) {
            names.insert(theme.name);
            QCOMPARE(theme.isDark(), indexOf(theme.name) >= 4);
        }
        QCOMPARE(names.size(), 19);
        // For Deep Ocean at position 9, the key is "theme_" followed by the lower-cased name, with
        // its space kept.
        QCOMPARE(themes.at(9).localizationKey(), QStringLiteral("theme_deep ocean"));
    }

    // Equality takes the id into account: a copy of Ocean changed only in its id no longer equals
    // Ocean, and no later entry equals the default.
    void defaultThemeEqualsOnlyTheFirstEntry()
    {
        const QList<AppTheme> &themes = AppTheme::builtInThemes();
        QCOMPARE(AppTheme::defaultTheme(), themes.first());
        for (int i = 1; i < themes.size(); ++i)
            QVERIFY(!(AppTheme::defaultTheme() == themes.at(i)));
        AppTheme lookalike = themes.first();
        lookalike.id = QUuid::createUuid();
        QVERIFY(!(lookalike == themes.first()));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QColor>("expected");
        // Components run from 0 to 1 and are passed as floats, with alpha opaque unless given.
        // QCOMPARE on QColor is exact, so the theme's colour must hold the same stored values.
        auto rgb = [](double r, double g, double b, double a = 1.0) {
            return QColor::fromRgbF(float(r), float(g), float(b), float(a));
        };
        QTest::newRow("Ocean accent") << "Ocean" << "accentColor" << rgb(0, 0.55, 0.9);
        QTest::newRow("Ocean hover") << "Ocean" << "listRowHoverBackground" << rgb(0, 0.55, 0.9, 0.12);
        QTest::newRow("Ocean main start") << "Ocean" << "mainBackgroundStart" << rgb(0, 0.48, 0.8, 0.15);
        QTest::newRow("Ocean row background is clear") << "Ocean" << "listRowBackground" << rgb(0, 0, 0, 0);
        QTest::newRow("Forest footer end") << "Forest" << "footerBackgroundEnd" << rgb(0.4, 0.85, 0.65, 0.05);
        QTest::newRow("Midnight card") << "Midnight" << "cardBackground" << rgb(0.25, 0.27, 0.3, 0.3);
        QTest::newRow("Scarlet foreground") << "Scarlet" << "buttonForeground" << rgb(1, 1, 1);
        QTest::newRow("Pure Black primary") << "Pure Black" << "primaryColor" << rgb(0, 0, 0);
        QTest::newRow("Pure Black main end") << "Pure Black" << "mainBackgroundEnd" << rgb(0, 0, 0);
        QTest::newRow("Pure Black card") << "Pure Black" << "cardBackground" << rgb(0.08, 0.08, 0.08);
        QTest::newRow("Cyberpunk border") << "Cyberpunk" << "borderColor" << rgb(0, 0.9, 1, 0.3);
        QTest::newRow("Cyberpunk icon secondary") << "Cyberpunk" << "iconSecondary" << rgb(1, 0, 0.5);
        QTest::newRow("Dracula icon primary") << "Dracula" << "iconPrimary" << rgb(1, 0.47, 0.65);
        QTest::newRow("Monokai selection") << "Monokai" << "selectedItemBackground" << rgb(0.99, 0.15, 0.44);
        QTest::newRow("Monokai button foreground") << "Monokai" << "buttonForeground" << rgb(0, 0, 0);
        QTest::newRow("Slate divider is opaque") << "Slate" << "dividerColor" << rgb(0.25, 0.28, 0.32);
        QTest::newRow("Coffee foreground") << "Coffee" << "selectedItemForeground" << rgb(0.2, 0.1, 0.05);
        QTest::newRow("Coffee divider") << "Coffee" << "dividerColor" << rgb(0.35, 0.25, 0.2, 0.4);
    }
    // Looks the field up by property name on AppTheme's static meta-object and reads it from the
    // entry as a gadget. A misspelt field gives index -1, whose QMetaProperty is invalid, so the
    // isValid check fails the row instead of comparing an empty value.
    void colours()
    {
        QFETCH(QString, theme);
        QFETCH(QString, field);
        QFETCH(QColor, expected);
        const AppTheme &entry = AppTheme::builtInThemes().at(indexOf(theme));
        const QMetaObject &meta = AppTheme::staticMetaObject;
        const QMetaProperty property = meta.property(meta.indexOfProperty(field.toLatin1().constData()));
        QVERIFY(property.isValid());
        QCOMPARE(property.readOnGadget(&entry).value<QColor>(), expected);
    }

    void managerAppliesTheSavedName_data()
    {
        QTest::addColumn<QString>("saved"); // empty: no settings document
        QTest::addColumn<QString>("expected");
        // With no document the manager starts on Forest. A saved name it cannot match exactly,
        // whether in another letter case or unknown, gives the first entry, Ocean.
        QTest::newRow("first start") << "" << "Forest";
        QTest::newRow("Deep Ocean") << "Deep Ocean" << "Deep Ocean";
        QTest::newRow("different letter case") << "forest" << "Ocean";
        QTest::newRow("unknown name") << "Solarized" << "Ocean";
    }
    // A row with a saved name writes it first. The manager is then built on a fresh store and must
    // show the expected theme both as a value and as its table position.
    void managerAppliesTheSavedName()
    {
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        if (!saved.isEmpty())
            saveThemeName(saved);
        auto store = settingsStore();
        ThemeManager manager(*store);
        QCOMPARE(manager.currentTheme(), AppTheme::builtInThemes().at(indexOf(expected)));
        QCOMPARE(manager.currentThemeIndex(), indexOf(expected));
    }

    // Two managers share one store. Only the one that chooses emits a single change and prints the
    // save; the other keeps the Forest it started with, and a manager on a new store reads Dracula
    // back from disk.
    void choiceIsSavedForLaterManagersOnly()
    {
        auto store = settingsStore();
        ThemeManager earlier(*store);
        ThemeManager chooser(*store);
        QSignalSpy changed(&chooser, &ThemeManager::currentThemeChanged);
        const AppTheme dracula = AppTheme::builtInThemes().at(indexOf(QStringLiteral("Dracula")));
        QCOMPARE(ConsoleCapture::linesOf([&] { chooser.setTheme(dracula); }), QStringList{QStringLiteral("Successfully saved settings")});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(chooser.currentTheme(), dracula);
        QCOMPARE(earlier.currentTheme().name, QStringLiteral("Forest"));
        QCOMPARE(ThemeManager(*settingsStore()).currentTheme(), dracula);
    }

    // Choosing the theme already shown still emits once and writes a document where none existed.
    // The stored id is the theme's name, here Forest from the first start.
    void choosingTheCurrentThemeStillSaves()
    {
        auto store = settingsStore();
        ThemeManager manager(*store);
        QSignalSpy changed(&manager, &ThemeManager::currentThemeChanged);
        QVERIFY(!QFile::exists(documentPath()));
        ConsoleCapture::linesOf([&] { manager.setThemeAt(manager.currentThemeIndex()); });
        QCOMPARE(changed.count(), 1);
        QVERIFY(QFile::exists(documentPath()));
        QCOMPARE(store->settings().selectedThemeId, QStringLiteral("Forest"));
    }

    // WCAG's figures: the extremes, a grey at its published ratio, and a translucent colour read
    // as it shows over its background.
    void contrastRatios_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("expected");
        // By WCAG's formula, (L1 + 0.05) / (L2 + 0.05) with the lighter colour first, white
        // against black gives 1.05 / 0.05 = 21 in either argument order.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("same colour") << QColor(0x1E, 0x1E, 0x1E) << QColor(0x1E, 0x1E, 0x1E) << 1.0;
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        // White at alpha 128 over black composes to a grey near 128 of 255, whose ratio to black
        // is about 5.32; the row measures the composed colour, not the translucent one.
        QTest::newRow("half white over black")
            << ColorContrast::over(QColor(255, 255, 255, 128), QColor(Qt::black)) << QColor(Qt::black) << 5.32;
    }
    void contrastRatios()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, expected);
        // A tolerance of 0.01, as the expected figures are rounded to two places; on failure the
        // actual ratio is printed.
        QVERIFY2(qAbs(ColorContrast::ratio(first, second) - expected) < 0.01,
                 qPrintable(QString::number(ColorContrast::ratio(first, second))));
    }

    // The menu bar's titles read on the window's colour in every theme, closed and open; a theme's
    // own text colour is kept wherever it reads.
    void menuBarColoursRead_data()
    {
        // One row per theme, named after it and carrying its table position.
        QTest::addColumn<int>("index");
        const QList<AppTheme> &themes = AppTheme::builtInThemes();
        for (int i = 0; i < themes.size(); ++i)
            QTest::addRow("%s", qPrintable(themes.at(i).name)) << i;
    }
    void menuBarColoursRead()
    {
        QFETCH(int, index);
        const AppTheme &theme = AppTheme::builtInThemes().at(index);
        // The window colour depends only on darkness: #1E1E1E for dark themes and #ECECEC for
        // light ones.
        QCOMPARE(theme.windowBackground(), theme.isDark() ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        // Text and highlight must be opaque, so the ratios below measure the colours as they show,
        // not over whatever lies beneath.
        QCOMPARE(theme.menuBarTextColor().alpha(), 255);
        QCOMPARE(theme.menuBarHighlight().alpha(), 255);
        QVERIFY(ColorContrast::ratio(theme.menuBarTextColor(), theme.windowBackground()) >= ColorContrast::readableRatio);
        QVERIFY(ColorContrast::ratio(theme.menuBarHighlightedTextColor(), theme.menuBarHighlight())
                >= ColorContrast::readableRatio);
        // A highlight equal to the window colour would leave an open menu title unmarked.
        QVERIFY(theme.menuBarHighlight() != theme.windowBackground());
        // Only where the theme's own primary text reads on the window must the menu bar use it
        // unchanged.
        if (ColorContrast::ratio(theme.primaryTextColor, theme.windowBackground()) >= ColorContrast::readableRatio)
            QCOMPARE(theme.menuBarTextColor(), theme.primaryTextColor);
    }

    // A colour that does not read is replaced by black or white, whichever reads better.
    void unreadableTextFallsBackToBlackOrWhite_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<QColor>("expected");
        // Unreadable colours come back white on #1E1E1E and black on #ECECEC, whichever of the two
        // reads better.
        QTest::newRow("dark on dark") << QColor(0x1E, 0x1E, 0x1E) << QColor(0x26, 0x28, 0x2A) << QColor(Qt::white);
        QTest::newRow("light on light") << QColor(0xEC, 0xEC, 0xEC) << QColor(0xDD, 0xDD, 0xDD) << QColor(Qt::black);
        // White at alpha 40 over #1E1E1E shows as little more than the background, so it fails and
        // comes back as opaque white, not at its faint alpha.
        QTest::newRow("faint white on dark") << QColor(0x1E, 0x1E, 0x1E) << QColor(255, 255, 255, 40) << QColor(Qt::white);
        QTest::newRow("readable kept") << QColor(0x1E, 0x1E, 0x1E) << QColor(0, 230, 255) << QColor(0, 230, 255);
    }
    void unreadableTextFallsBackToBlackOrWhite()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, preferred);
        QFETCH(QColor, expected);
        // Compared through rgba(), so alpha counts but the colour spec, which QColor's == also
        // compares, does not.
        QCOMPARE(ColorContrast::readableOn(background, preferred).rgba(), expected.rgba());
    }
};

QTEST_MAIN(ThemesTest)
#include "tst_themes.moc"
