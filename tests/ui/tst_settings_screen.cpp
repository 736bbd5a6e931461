// The settings screen loaded offscreen on real stores in a temporary folder: the folder choice
// and its scan, a refused folder, the refresh button through a scan's stages, the library
// figures, the language menu, and renders of the screen in both languages.
//
// One screen and one library manager serve the whole case, as in the app, so the functions run
// in order: first without a folder, then with one.
#include "AppSettingsManager.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "DataManager.h"
#include "LocalizationManager.h"
#include "SecurityScopeManager.h"
#include "SettingsViewModel.h"
#include "TestEnvironment.h"
#include "ThemeManager.h"
#include "UiServices.h"
#include "UserDefaults.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <optional>

// Links the statically built QML module into the test binary, so that the import in initTestCase's
// inline component resolves.
Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)

namespace {

// The user-defaults key holding the last scan time as seconds since the epoch. Tests write it
// directly to steer the last-scan tile.
const QString lastScanKey = QStringLiteral("LastScanTime");

// Prefix match over captured console lines, for messages that carry variable text after a constant
// start.
bool anyLineStartsWith(const QStringList &lines, const QString &prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(prefix); });
}

} // namespace

// Its members are built once in initTestCase and shared by every slot. The helpers find views by
// objectName and wait on DataManager's scan status.
class SettingsScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void withoutFolder();
    void refusedFolderStartsNothing();
    void cancelledChooserChangesNothing();
    void choosingFolderSetsAndScansIt();
    void refreshButtonFollowsScan();
    void scanFailureAfterChoiceIsPrinted();
    void chooserDeliversFolder();
    void figuresFollowLastScanTime();
    void languageMenuMarksAndSwitches();
    void languageMenuClosesOnChoice_data();
    void languageMenuClosesOnChoice();
    void doneAndReturnDismiss();
    void rendersInBothLanguages();

private:
    // Aborts the whole run through qFatal when the name is missing, so callers can dereference the
    // result without a check.
    QObject *find(const char *name) const;
    QString text(const char *name) const { return find(name)->property("text").toString(); }
    bool shown(const char *name) const { return find(name)->property("visible").toBool(); }
    QString localized(const QString &key) const { return m_localization->localizedString(key); }
    // Presses at the item's centre in scene coordinates, so the click goes through the window's
    // normal event delivery.
    void click(QQuickItem *item);
    // A folder of `count` short songs.
    QString makeMusicFolder(const QString &name, int count);
    // Waits up to 10 s for the status to drop back to Idle after a finished scan, then lets
    // pending redraws run.
    void waitForIdle();
    void settle();
    // Something the screen observes changes, and the screen redraws.
    void redraw();
    // Saves a PNG grab of the window under TestEnvironment::artifactsFolder().
    void render(const QString &fileName);

    // Declared first, so it is destroyed last among the members; root() is where every music
    // folder is made.
    std::unique_ptr<TestEnvironment> m_environment;
    // Not owned: it points at LocalizationManager::shared().
    LocalizationManager *m_localization = nullptr;
    std::unique_ptr<AppSettingsManager> m_settings;
    std::unique_ptr<ThemeManager> m_themes;
    std::unique_ptr<UiServices> m_services;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<DataManager> m_dataManager;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by m_window through the setParent call in initTestCase.
    QQuickItem *m_screen = nullptr;
    SettingsViewModel *m_model = nullptr;
    // Path of the three-song Music folder made in choosingFolderSetsAndScansIt; every later slot
    // relies on it.
    QString m_musicFolder;
};

void SettingsScreenTest::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    // The shared language store, as the screen uses it, on this test's user defaults.
    m_localization = &LocalizationManager::shared();
    // English is in force before the screen exists, so the first render,
    // settings_no_folder_en.png, is in English.
    m_localization->setLanguage(QStringLiteral("en"));
    m_settings = std::make_unique<AppSettingsManager>();
    m_themes = std::make_unique<ThemeManager>(*m_settings);
    // Both service fields are filled in before install hands the object to the engine.
    m_services = std::make_unique<UiServices>(nullptr);
    m_services->localization = m_localization;
    m_services->themeManager = m_themes.get();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral(":/")); // where the views' module lives
    UiServices::install(*m_engine, m_services.get());

    // The library manager must start without a folder, because the first three slots test that
    // state.
    m_dataManager = std::make_unique<DataManager>(SecurityScopeManager::shared());
    QVERIFY(!m_dataManager->hasMusicFolder());

    QQmlComponent component(m_engine.get());
    component.setData("import Quavermill.Ui\nSettingsView {}", QUrl(QStringLiteral("qrc:/test/Settings.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(550, 500);
    // dataManager is passed as an initial property, so it is set before the view finishes being
    // created.
    QObject *object = component.createWithInitialProperties(
        {{QStringLiteral("dataManager"), QVariant::fromValue(m_dataManager.get())}});
    QVERIFY2(object, qPrintable(component.errorString()));
    m_screen = qobject_cast<QQuickItem *>(object);
    QVERIFY(m_screen);
    // setParent ties the screen's lifetime to the window, and setParentItem places it in the
    // window's scene.
    m_screen->setParent(m_window.get());
    m_screen->setParentItem(m_window->contentItem());
    // Tests call this model directly where they bypass the on-screen controls.
    m_model = m_screen->property("model").value<SettingsViewModel *>();
    QVERIFY(m_model);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The window goes first, taking the screen and its bindings with it, before the engine they live
// in. The engine goes before the DataManager that the screen refers to.
void SettingsScreenTest::cleanupTestCase()
{
    m_window.reset();
    m_engine.reset();
    m_dataManager.reset();
}

QObject *SettingsScreenTest::find(const char *name) const
{
    QObject *object = m_screen->findChild<QObject *>(QString::fromLatin1(name));
    if (!object)
        qFatal("no view named %s", name); // the screen's structure changed under the test
    return object;
}

void SettingsScreenTest::click(QQuickItem *item)
{
    // Mapping to scene coordinates yields the window coordinates that mouseClick expects, because
    // the screen sits under the content item.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
}

QString SettingsScreenTest::makeMusicFolder(const QString &name, int count)
{
    // mkpath also succeeds when the folder already exists, as on the calls that rebuild Music in
    // place.
    const QString folder = m_environment->root() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QString error;
        // Each tone is a 0.1 s WAV named song0, song1 and so on. A failure only prints a warning,
        // and the loop carries on.
        const QString path = AudioFixtures::makeTone(folder, QStringLiteral("song%1").arg(i), QStringLiteral("wav"),
                                                     0.1, &error);
        if (path.isEmpty())
            qWarning("%s", qPrintable(error));
    }
    return folder;
}

void SettingsScreenTest::waitForIdle()
{
    // Idle returns some time after Completed or Failed; the 10 s limit bounds the wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_dataManager->scanStatusKind(), ScanStatus::Idle, 10000);
    settle();
}

void SettingsScreenTest::settle()
{
    // The screen redraws from the event loop once a change has been published.
    QCoreApplication::processEvents();
}

void SettingsScreenTest::redraw()
{
    // Writing the stored value alone does not redraw the screen, so DataManager's libraryChanged
    // is emitted by hand. The spy then waits up to 2 s for the model's own libraryChanged in
    // reply.
    QSignalSpy redrawn(m_model, &SettingsViewModel::libraryChanged);
    emit m_dataManager->libraryChanged();
    QVERIFY(redrawn.wait(2000));
}

void SettingsScreenTest::withoutFolder()
{
    QCOMPARE(text("settingsTitle"), localized(QStringLiteral("settings")));
    QCOMPARE(text("folderText"), localized(QStringLiteral("no_folder_selected")));
    QCOMPARE(m_model->hasFolder(), false);
    // The chooser stays usable without a folder, while refresh has nothing to scan, matching the
    // "no folder" row of the logic table.
    QVERIFY(find("selectFolderButton")->property("enabled").toBool());
    QVERIFY(!find("refreshButton")->property("enabled").toBool());
    QCOMPARE(text("refreshLabel"), localized(QStringLiteral("refresh_library")));
    QCOMPARE(find("refreshIcon")->property("name").toString(), QStringLiteral("arrow.clockwise"));
    QVERIFY(!shown("libraryStatisticsSection"));
    render(QStringLiteral("settings_no_folder_en.png"));
}

void SettingsScreenTest::refusedFolderStartsNothing()
{
    // No status change at all may be emitted: a refused folder must not even start a scan.
    QSignalSpy statusChanges(m_dataManager.get(), &DataManager::scanStatusChanged);
    ConsoleCapture console;
    // The model is called directly with a path that does not exist, without going through the
    // chooser.
    m_model->folderChosen(QUrl::fromLocalFile(m_environment->root() + QStringLiteral("/no-such-folder")));
    QCoreApplication::processEvents();
    const QStringList lines = console.lines();

    // Exactly one refusal line must appear, ending with the access error, and no line reporting a
    // scan error.
    const QStringList refusals = lines.filter(QStringLiteral("Error setting folder access: "));
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.first().startsWith(QStringLiteral("Error setting folder access: ")), qPrintable(refusals.first()));
    QVERIFY(refusals.first().endsWith(QStringLiteral("Failed to access security scoped resource")));
    QVERIFY(!anyLineStartsWith(lines, QStringLiteral("Error scanning music folder: ")));
    QCOMPARE(statusChanges.count(), 0);
    QVERIFY(!m_dataManager->hasMusicFolder());
    QCOMPARE(text("folderText"), localized(QStringLiteral("no_folder_selected")));
    // The refused path is not persisted either.
    QVERIFY(!UserDefaults::contains(QStringLiteral("MusicFolderPath")));
}

void SettingsScreenTest::cancelledChooserChangesNothing()
{
    // The chooser hands over no folder when it is cancelled.
    QSignalSpy statusChanges(m_dataManager.get(), &DataManager::scanStatusChanged);
    ConsoleCapture console;
    // An empty QUrl must print nothing and start no scan.
    m_model->folderChosen(QUrl());
    QCoreApplication::processEvents();
    QVERIFY(console.lines().isEmpty());
    QCOMPARE(statusChanges.count(), 0);
    QVERIFY(!m_dataManager->hasMusicFolder());
}

void SettingsScreenTest::choosingFolderSetsAndScansIt()
{
    // Three songs, so the completion texts below read 3.
    m_musicFolder = makeMusicFolder(QStringLiteral("Music"), 3);
    // Clearing the stored time first means any last-scan value seen later was written by a scan in
    // this run.
    UserDefaults::remove(lastScanKey);

    // The figures appear with the new path, before the scan has ended.
    QObject watching; // ends the connections below with this function
    // Set once, on the first model change after a folder is known. It is true only if the section
    // is already shown and the scan has not completed.
    std::optional<bool> sectionShownBeforeScanEnded;
    connect(m_model, &SettingsViewModel::libraryChanged, &watching, [&] {
        if (!sectionShownBeforeScanEnded && m_model->hasFolder())
            sectionShownBeforeScanEnded = shown("libraryStatisticsSection")
                                          && m_dataManager->scanStatusKind() != ScanStatus::Completed;
    });
    // Keeps each distinct label in order, skipping repeats, so the scanning text at 0% can be
    // looked for afterwards.
    QList<QString> labels;
    connect(m_model, &SettingsViewModel::libraryChanged, &watching, [&] {
        if (labels.isEmpty() || labels.last() != text("refreshLabel"))
            labels.append(text("refreshLabel"));
    });

    ConsoleCapture console;
    m_model->folderChosen(QUrl::fromLocalFile(m_musicFolder));
    // The library manager takes the path from the event loop, and the scan after it.
    QVERIFY(!m_dataManager->hasMusicFolder());
    QTRY_COMPARE_WITH_TIMEOUT(m_dataManager->scanStatusKind(), ScanStatus::Completed, 10000);
    settle();

    QCOMPARE(sectionShownBeforeScanEnded, std::optional<bool>(true));
    QCOMPARE(m_dataManager->musicFolderPathText(), m_musicFolder);
    QCOMPARE(UserDefaults::value(QStringLiteral("MusicFolderPath")).toString(), m_musicFolder);
    QCOMPARE(m_dataManager->loadedSongs().size(), 3);
    // The console message for a completed scan is matched by its leading text and the count 3.
    QVERIFY(anyLineStartsWith(console.lines(), QStringLiteral("自动扫描完成: 3")));
    QCOMPARE(text("folderText"), m_musicFolder);
    QVERIFY(shown("libraryStatisticsSection"));
    // The expected scanning label is the current scanning text with %d%% replaced by 0%, as the
    // scan is caught at its start.
    QVERIFY(
        labels.contains(localized(QStringLiteral("scanning")).replace(QStringLiteral("%d%%"), QStringLiteral("0%"))));
    // While Completed, the label carries the song count, compared in English because en is in use
    // here.
    QCOMPARE(text("refreshLabel"), QStringLiteral("Scan completed: 3 songs"));
    QCOMPARE(find("refreshIcon")->property("name").toString(), QStringLiteral("checkmark.circle.fill"));
    QVERIFY(find("refreshButton")->property("enabled").toBool());
    QVERIFY(find("selectFolderButton")->property("enabled").toBool());

    // Back to the refresh text 3 s after the scan.
    waitForIdle();
    QCOMPARE(text("refreshLabel"), localized(QStringLiteral("refresh_library")));
    QVERIFY(find("refreshButton")->property("enabled").toBool());
}

void SettingsScreenTest::refreshButtonFollowsScan()
{
    QVERIFY(m_dataManager->hasMusicFolder());
    // One snapshot of the live views per model change, so that short-lived states are still
    // recorded.
    struct Seen
    {
        ScanStatus::Kind status;
        QString label;
        bool refreshEnabled;
        bool selectEnabled;
        bool lastScanShown;
    };
    QList<Seen> seen;
    QObject watching; // ends the connection with this function
    connect(m_model, &SettingsViewModel::libraryChanged, &watching, [&] {
        seen.append({m_dataManager->scanStatusKind(), text("refreshLabel"),
                     find("refreshButton")->property("enabled").toBool(),
                     find("selectFolderButton")->property("enabled").toBool(), shown("lastScanCard")});
    });

    // A successful refresh: scanning (button and chooser disabled, no last-scan tile), then completed.
    click(qobject_cast<QQuickItem *>(find("refreshButton")));
    QTRY_COMPARE_WITH_TIMEOUT(m_dataManager->scanStatusKind(), ScanStatus::Completed, 10000);
    settle();
    // Only the first Scanning snapshot is checked. It must show the scanning text up to its first
    // %, with both buttons disabled and the last-scan tile hidden.
    const auto scanning = std::find_if(seen.begin(), seen.end(), [](const Seen &s) { return s.status == ScanStatus::Scanning; });
    QVERIFY(scanning != seen.end());
    QVERIFY(scanning->label.startsWith(localized(QStringLiteral("scanning")).section(QLatin1Char('%'), 0, 0)));
    QVERIFY(!scanning->refreshEnabled);
    QVERIFY(!scanning->selectEnabled);
    QVERIFY(!scanning->lastScanShown);
    QCOMPARE(text("refreshLabel"), QStringLiteral("Scan completed: 3 songs"));
    QVERIFY(shown("lastScanCard"));
    waitForIdle();
    // The time written by the successful scan; the failed scan below must leave it untouched.
    const double lastGoodScan = UserDefaults::value(lastScanKey).toDouble();
    QVERIFY(lastGoodScan > 0);

    // A failed refresh: the folder's place is taken by a file, which the walk cannot open.
    QVERIFY(QDir(m_musicFolder).removeRecursively());
    // An empty file at the folder's path makes the folder walk fail, while the saved path stays
    // the same.
    QFile blocker(m_musicFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    seen.clear();
    click(qobject_cast<QQuickItem *>(find("refreshButton")));
    QTRY_COMPARE_WITH_TIMEOUT(m_dataManager->scanStatusKind(), ScanStatus::Failed, 10000);
    settle();
    // The failed refresh still passes through Scanning with the button disabled.
    QVERIFY(std::any_of(seen.begin(), seen.end(), [](const Seen &s) { return s.status == ScanStatus::Scanning && !s.refreshEnabled; }));
    // Failed reads as idle: the refresh text, pressable again, the earlier scan time back.
    QCOMPARE(text("refreshLabel"), localized(QStringLiteral("refresh_library")));
    QCOMPARE(find("refreshIcon")->property("name").toString(), QStringLiteral("arrow.clockwise"));
    QVERIFY(find("refreshButton")->property("enabled").toBool());
    // Exact equality: the failure must not store a new time.
    QCOMPARE(UserDefaults::value(lastScanKey).toDouble(), lastGoodScan);

    // Put the folder back for what follows.
    QVERIFY(QFile::remove(m_musicFolder));
    // This rebuilds the same Music path, so m_musicFolder is valid again.
    makeMusicFolder(QStringLiteral("Music"), 3);
    // A full scan to Completed and back to Idle, so the next slot starts from a known state.
    click(qobject_cast<QQuickItem *>(find("refreshButton")));
    QTRY_COMPARE_WITH_TIMEOUT(m_dataManager->scanStatusKind(), ScanStatus::Completed, 10000);
    settle();
    waitForIdle();
}

void SettingsScreenTest::scanFailureAfterChoiceIsPrinted()
{
    // The folder is secured, then gone before its scan starts: the scan's error is printed.
    const QString doomed = makeMusicFolder(QStringLiteral("Doomed"), 1);
    ConsoleCapture console;
    // The path is only taken from the event loop. Replacing the folder with a file right after
    // this call therefore means the scan that follows finds no folder.
    m_model->folderChosen(QUrl::fromLocalFile(doomed));
    QVERIFY(QDir(doomed).removeRecursively());
    QFile blocker(doomed);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Waits on the printed error, then requires that the status is already Failed.
    QTRY_VERIFY_WITH_TIMEOUT(anyLineStartsWith(console.lines(), QStringLiteral("Error scanning music folder: ")), 10000);
    QCOMPARE(m_dataManager->scanStatusKind(), ScanStatus::Failed);
    settle();
    // A failed scan after a choice also reads as idle on the button.
    QCOMPARE(text("refreshLabel"), localized(QStringLiteral("refresh_library")));

    // Back to the real music folder.
    QFile::remove(doomed);
    // Choosing the real folder again restores the path that later slots rely on and rescans its
    // three songs.
    m_model->folderChosen(QUrl::fromLocalFile(m_musicFolder));
    QTRY_COMPARE_WITH_TIMEOUT(m_dataManager->scanStatusKind(), ScanStatus::Completed, 10000);
    settle();
    waitForIdle();
}

void SettingsScreenTest::chooserDeliversFolder()
{
    // Returns the chooser only when exactly one object named folderChooser exists under the
    // screen. A chooser left over from an earlier opening therefore makes the check fail.
    const auto openChooser = [this]() -> QObject * {
        click(qobject_cast<QQuickItem *>(find("selectFolderButton")));
        const auto choosers = m_screen->findChildren<QObject *>(QStringLiteral("folderChooser"));
        return choosers.size() == 1 ? choosers.first() : nullptr;
    };

    // Cancelled: the chooser goes away and nothing happens.
    QObject *chooser = openChooser();
    QVERIFY(chooser);
    QCOMPARE(chooser->property("acceptLabel").toString(), QStringLiteral("Select Music Folder"));
    QSignalSpy statusChanges(m_dataManager.get(), &DataManager::scanStatusChanged);
    // reject is invoked as a meta-method instead of clicking inside the dialog. The chooser must
    // then disappear from the screen's children.
    QVERIFY(QMetaObject::invokeMethod(chooser, "reject"));
    QTRY_VERIFY(m_screen->findChildren<QObject *>(QStringLiteral("folderChooser")).isEmpty());
    QCOMPARE(statusChanges.count(), 0);

    // Accepted: a new chooser, whose folder is taken and scanned.
    chooser = openChooser();
    QVERIFY(chooser);
    // selectedFolder is set first, so that accept hands the Music folder on to the model.
    QVERIFY(chooser->setProperty("selectedFolder", QUrl::fromLocalFile(m_musicFolder)));
    QVERIFY(QMetaObject::invokeMethod(chooser, "accept"));
    QTRY_COMPARE_WITH_TIMEOUT(m_dataManager->scanStatusKind(), ScanStatus::Completed, 10000);
    settle();
    QCOMPARE(text("folderText"), m_musicFolder);
    // The same folder, so the same three songs.
    QCOMPARE(m_dataManager->loadedSongs().size(), 3);
    waitForIdle();
}

void SettingsScreenTest::figuresFollowLastScanTime()
{
    QCOMPARE(text("folderText"), m_musicFolder);
    // No scan known: two tiles share the row.
    UserDefaults::remove(lastScanKey);
    // The removal only shows once the model re-reads it on a redraw.
    redraw();
    QVERIFY(!shown("lastScanCard"));
    QCOMPARE(m_model->songCountText(), QStringLiteral("3"));
    QCOMPARE(m_model->albumCountText(), QString::number(m_dataManager->loadedAlbums().size()));

    // A negative stored time counts as no scan, as in the logic table, so the tile stays hidden.
    UserDefaults::setValue(lastScanKey, -20.0);
    redraw();
    QVERIFY(!shown("lastScanCard"));

    // Five minutes ago, read at the redraw.
    UserDefaults::setValue(lastScanKey, QDateTime::currentMSecsSinceEpoch() / 1000.0 - 300.5);
    // Events are processed before the check, so a redraw caused by the write would already be
    // visible.
    QCoreApplication::processEvents();
    QVERIFY(!shown("lastScanCard")); // a stored value alone redraws nothing
    redraw();
    QVERIFY(shown("lastScanCard"));
    // 300.5 s, or slightly more by the time it is read, truncates to 5 whole minutes.
    QCOMPARE(m_model->lastScanText(), QStringLiteral("5 min. ago"));
    QCOMPARE(find("lastScanCard")->property("value").toString(), QStringLiteral("5 min. ago"));
    QCOMPARE(find("lastScanCard")->property("label").toString(), localized(QStringLiteral("last_scan")));
}

void SettingsScreenTest::languageMenuMarksAndSwitches()
{
    // Starts from English, whatever earlier slots left.
    m_localization->setLanguage(QStringLiteral("en"));
    LanguageListModel *languages = m_model->languages();
    // The tester checks the list model's consistency for the rest of this function and reports
    // through QTest.
    QAbstractItemModelTester tester(languages, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(languages->rowCount(), 2);
    QCOMPARE(languages->index(1).data(LanguageListModel::NameRole).toString(), QStringLiteral("简体中文"));
    // Codes of every row whose InUseRole is true; while en or zh-Hans is in use, exactly one is
    // expected.
    const auto checkedCodes = [languages] {
        QStringList codes;
        for (int row = 0; row < languages->rowCount(); ++row)
            if (languages->index(row).data(LanguageListModel::InUseRole).toBool())
                codes.append(languages->index(row).data(LanguageListModel::CodeRole).toString());
        return codes;
    };
    // Counts dataChanged from here on. The switch below must emit it for the old row and the new
    // row, two in all.
    QSignalSpy marksMoved(languages, &QAbstractItemModel::dataChanged);
    QCOMPARE(text("currentLanguageName"), QStringLiteral("English"));
    QCOMPARE(checkedCodes(), QStringList{QStringLiteral("en")});
    QCOMPARE(text("settingsTitle"), QStringLiteral("Settings"));

    // Open the menu and choose 简体中文.
    click(qobject_cast<QQuickItem *>(find("languageMenuButton")));
    QObject *menu = find("languageMenu");
    QTRY_VERIFY(menu->property("opened").toBool());
    QQuickItem *chinese = nullptr;
    // itemAt returns the menu's item for a row; row 1 is the zh-Hans entry.
    QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, chinese), Q_ARG(int, 1)));
    QVERIFY(chinese);
    QCOMPARE(chinese->objectName(), QStringLiteral("language_zh-Hans"));
    // The mark is a child named checkmark inside the item's contentItem; a missing or hidden mark
    // both count as unmarked.
    const auto markShown = [](QQuickItem *menuItem) {
        auto *label = menuItem->property("contentItem").value<QQuickItem *>();
        QObject *mark = label ? label->findChild<QObject *>(QStringLiteral("checkmark")) : nullptr;
        return mark && mark->property("visible").toBool();
    };
    QVERIFY(!markShown(chinese));
    // The click stores the choice under AppLanguage at once; nothing is waited for before the
    // checks.
    click(chinese);
    QCOMPARE(m_localization->currentLanguage(), QStringLiteral("zh-Hans"));
    QCOMPARE(UserDefaults::value(QStringLiteral("AppLanguage")).toString(), QStringLiteral("zh-Hans"));

    // Every looked-up text follows at once, the last-scan time included.
    QCOMPARE(text("currentLanguageName"), QStringLiteral("简体中文"));
    QCOMPARE(checkedCodes(), QStringList{QStringLiteral("zh-Hans")});
    QCOMPARE(text("settingsTitle"), QStringLiteral("设置"));
    QCOMPARE(text("folderText"), m_musicFolder);
    QCOMPARE(text("refreshLabel"), localized(QStringLiteral("refresh_library")));
    // Guards against localized() itself still returning the English text.
    QVERIFY(text("refreshLabel") != QStringLiteral("Refresh Library"));
    // The five-minute time set in figuresFollowLastScanTime, now in its zh-Hans form.
    QCOMPARE(m_model->lastScanText(), QStringLiteral("5分钟前"));
    // The menu keeps its items; the mark moves from the old row to the new one, as the menu shows
    // once opened again.
    QTRY_VERIFY(!menu->property("visible").toBool());
    QQuickItem *after = nullptr;
    QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, after), Q_ARG(int, 1)));
    // The same item pointer, so the menu kept its item rather than building a new one.
    QCOMPARE(after, chinese);
    QCOMPARE(marksMoved.count(), 2);
    click(qobject_cast<QQuickItem *>(find("languageMenuButton")));
    QTRY_VERIFY(menu->property("opened").toBool());
    QVERIFY(markShown(chinese));
    QQuickItem *english = nullptr;
    QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, english), Q_ARG(int, 0)));
    QVERIFY(!markShown(english));
    // Closed through invoke, so the next part starts with the menu hidden.
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());

    // Choosing the current language again still stores and prints it.
    ConsoleCapture console;
    m_model->selectLanguage(QStringLiteral("zh-Hans"));
    // Exactly one line, with nothing else printed around it.
    QCOMPARE(console.lines(), QStringList{QStringLiteral("Language set to: zh-Hans")});

    // A code of neither language: the menu shows English and marks nothing.
    m_localization->setLanguage(QStringLiteral("fr"));
    QCOMPARE(text("currentLanguageName"), QStringLiteral("English"));
    QVERIFY(checkedCodes().isEmpty());
    // Back to English for the slots that follow.
    m_localization->setLanguage(QStringLiteral("en"));
}

void SettingsScreenTest::languageMenuClosesOnChoice_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<int>("row"); // of the menu, which opens over English
    QTest::addColumn<QString>("chosen");
    QTest::addRow("mouse, another language") << false << 1 << QStringLiteral("zh-Hans");
    QTest::addRow("mouse, the language in use") << false << 0 << QStringLiteral("en");
    QTest::addRow("keyboard, another language") << true << 1 << QStringLiteral("zh-Hans");
    QTest::addRow("keyboard, the language in use") << true << 0 << QStringLiteral("en");
}

// A choice closes the menu, by mouse or by Down and Return, and sets the language once, also when
// it is the one in use; Return there chooses and does not dismiss the screen.
void SettingsScreenTest::languageMenuClosesOnChoice()
{
    QFETCH(bool, byKeyboard);
    QFETCH(int, row);
    QFETCH(QString, chosen);
    // Each row starts from English with the menu closed, then opens the menu with a click.
    m_localization->setLanguage(QStringLiteral("en"));
    auto *menu = find("languageMenu");
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
    click(qobject_cast<QQuickItem *>(find("languageMenuButton")));
    QTRY_VERIFY(menu->property("opened").toBool());

    QSignalSpy languageSets(m_localization, &LocalizationManager::currentLanguageChanged);
    QSignalSpy dismissals(m_screen, SIGNAL(dismissRequested()));
    ConsoleCapture console;
    if (byKeyboard) {
        // Down is pressed row + 1 times: one press for row 0 and two for row 1.
        for (int step = 0; step <= row; ++step)
            QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
    } else {
        QQuickItem *item = nullptr;
        QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row)));
        QVERIFY(item);
        click(item);
    }
    // qWaitFor returns false on timeout instead of failing, so the console can be finished before
    // any check runs.
    const bool closed = QTest::qWaitFor([menu] { return !menu->property("visible").toBool(); });
    settle();
    const QStringList printed = console.finish(); // before any check, so that a failure shows

    QVERIFY(closed);
    QCOMPARE(languageSets.count(), 1);
    QCOMPARE(printed, QStringList{QStringLiteral("Language set to: ") + chosen});
    QCOMPARE(m_localization->currentLanguage(), chosen);
    QCOMPARE(UserDefaults::value(QStringLiteral("AppLanguage")).toString(), chosen);
    // Return chose the item and did not also dismiss the screen.
    QCOMPARE(dismissals.count(), 0);
    m_localization->setLanguage(QStringLiteral("en"));
}

void SettingsScreenTest::doneAndReturnDismiss()
{
    QSignalSpy dismissals(m_screen, SIGNAL(dismissRequested()));
    // Done and a Return with no menu open each emit dismissRequested at once; the counts are
    // checked right after each action, without waiting.
    click(qobject_cast<QQuickItem *>(find("doneButton")));
    QCOMPARE(dismissals.count(), 1);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(dismissals.count(), 2);
}

void SettingsScreenTest::render(const QString &fileName)
{
    // Lets pending updates reach the window before the grab.
    QCoreApplication::processEvents();
    const QImage image = m_window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(TestEnvironment::artifactsFolder() + QLatin1Char('/') + fileName));
}

void SettingsScreenTest::rendersInBothLanguages()
{
    // Two hours ago, so the renders show the last-scan tile with an hours value.
    UserDefaults::setValue(lastScanKey, QDateTime::currentMSecsSinceEpoch() / 1000.0 - 7200);
    // Writing the key alone does not update the screen, so a redraw is forced.
    redraw();
    m_localization->setLanguage(QStringLiteral("en"));
    render(QStringLiteral("settings_en.png"));
    // A language switch updates every looked-up text at once, so no redraw is needed between the
    // renders.
    m_localization->setLanguage(QStringLiteral("zh-Hans"));
    render(QStringLiteral("settings_zh-Hans.png"));
    m_localization->setLanguage(QStringLiteral("en"));
}

// QTEST_MAIN creates a full application object, which the QQuickWindow requires, unlike the
// GUI-less main of the logic test.
QTEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
