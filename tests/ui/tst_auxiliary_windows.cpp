// The About window, the laboratory screen with its data reset and the playback-log viewer, on
// real stores, a real statistics database and a real log in a temporary folder.
#include "AboutViewModel.h"
#include "ConsoleCapture.h"
#include "FifoFixture.h"
#include "LabManager.h"
#include "LaboratoryViewModel.h"
#include "LogViewerModel.h"
#include "MainViewController.h"
#include "MainWindowFixture.h"
#include "Paths.h"
#include "StatisticsTestSupport.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A viewer of the fixture's log holding the given text, once its first read is done.
void showLog(LogViewerModel &viewer, MainWindowFixture &app, const QByteArray &log)
{
    writeFile(app.logger.logFilePath(), log);
    viewer.setServices(&app.services);
    viewer.shown();
    QTRY_COMPARE(viewer.logContent(), QString::fromUtf8(log));
}

// The statistics write on a worker of their own: lets the writes queued so far land and their
// outcomes (a new session's id) reach the statistics manager.
void settleStatistics(MainWindowFixture &app)
{
    app.database.waitForWrites();
    QCoreApplication::sendPostedEvents();
}

// Runs the laboratory's reset and waits for its result, which comes through the event loop;
// what the user does meanwhile runs before the wait.
LabManager::Result resetAllData(LabManager lab, const std::function<void()> &meanwhile = {})
{
    QObject context;
    std::optional<LabManager::Result> result;
    lab.resetAllData(&context, [&](const LabManager::Result &outcome) { result = outcome; });
    if (meanwhile)
        meanwhile();
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 3 * StatisticsDatabase::busyTimeoutMilliseconds);
    return result.value_or(LabManager::Result{false, QStringLiteral("no result")});
}

qint64 count(const QString &databasePath, const char *table)
{
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
}

qint64 sum(const QString &databasePath, const char *sql)
{
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet(sql).getInt64();
}

// A song on a small file of its own, which the fixture's fake player plays for 200 s.
Song songOnFile(MainWindowFixture &app, const QString &folder, const QString &title)
{
    app.audio.durationsBySize.insert(4, 200.0);
    const QString path = folder + u'/' + title + QStringLiteral(".mp3");
    writeFile(path, "fake");
    return Song(title, QStringLiteral("Ada"), QStringLiteral("Night"), 1, 2024, {}, 200.0, path, QStringLiteral("default_album"));
}

// The About window's content on a window of its own, in the fixture's engine (load it first),
// once it is on screen.
std::unique_ptr<QQuickWindow> showAboutWindow(MainWindowFixture &app)
{
    QQmlComponent component(qmlEngine(app.find(QStringLiteral("mainView"))));
    component.setData("import QtQuick\nimport Quavermill.Ui\nWindow { width: 350; height: 480; visible: true\n"
                      "  AboutView { objectName: \"aboutView\"; theme: Services.themeManager.currentTheme } }",
                      QUrl(QStringLiteral("qrc:/test/About.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window || !QTest::qWaitForWindowExposed(window.get())) {
        qWarning("%s", qPrintable(component.errorString()));
        return {};
    }
    QTest::qWait(300);
    return window;
}

} // namespace

class AuxiliaryWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_environment = std::make_unique<TestEnvironment>(); }

    void resetTouchesOnlyPreferencesSettingsAndStatistics();
    void resetWithoutDatabaseStillResetsTheRest();
    void laboratoryAsksBeforeResetting();
    void resetAndThePlayingSong_data();
    void resetAndThePlayingSong();

    void logViewerShowsWhatTheLoggerGives_data();
    void logViewerShowsWhatTheLoggerGives();
    void logViewerReadsOneAtATime();
    void logViewerGoesOnAfterAPipeInPlaceOfTheLog();
    void logViewerRefreshesOnlyWhileToggledAndShown();
    void logViewerClearsAtOnce();
    void logViewerExports();
    void logViewerExportTargets_data();
    void logViewerExportTargets();
    void logViewerExportStartsInAFolderThatExists();
    void logViewerAsksBeforeReplacing();
    void logViewerExportsThroughTheSaveDialog();
    void logViewerFitsTheSmallestWindow();

    void aboutRowsVersionAndLinks();
    void aboutIconDrawsOnTheSoftwareRenderer_data();
    void aboutIconDrawsOnTheSoftwareRenderer();
    void auxiliaryScreensRender();

private:
    std::unique_ptr<TestEnvironment> m_environment;
};

// The documents the reset must leave exactly as they were.
static const QStringList keptDocuments = {
    QStringLiteral("FavoriteSongs.json"), QStringLiteral("Playlists.json"), QStringLiteral("CurrentPlaylist.json"),
    QStringLiteral("library.json"),       QStringLiteral("cache_info.json"), QStringLiteral("MusicCovers/cover.jpg"),
};

void AuxiliaryWindowsTest::resetTouchesOnlyPreferencesSettingsAndStatistics()
{
    MainWindowFixture app;
    writeFile(app.logger.logFilePath(), "a line of the log\n");
    UserDefaults::setValue(QStringLiteral("MusicFolderPath"), QStringLiteral("/music"));
    UserDefaults::setValue(QStringLiteral("LastScanTime"), 1700000000.0);
    UserDefaults::setValue(QStringLiteral("AppLanguage"), QStringLiteral("zh-Hans"));
    UserDefaults::sync();

    // A song plays: its session row exists and time was recorded for it.
    app.audio.durationsBySize.insert(4, 200.0);
    const QString songPath = m_environment->root() + QStringLiteral("/song.mp3");
    writeFile(songPath, "fake");
    const Song song(QStringLiteral("Neon Rain"), QStringLiteral("Ada"), QStringLiteral("Night"), 1, 2024, {}, 200.0,
                    songPath, QStringLiteral("default_album"));
    app.player.setVolume(0.3f);
    app.player.playSong(song, {song});
    QVERIFY(app.player.isPlaying());
    app.clock.advance(30000);
    app.statistics.updatePlayingDuration();
    settleStatistics(app);
    const QString databasePath = app.database.filePath();
    QCOMPARE(count(databasePath, "playingSessions"), 1);
    const qint64 oldSessionId = *app.statistics.currentSession()->id;
    // The documents as the user left them (the song's start saved the queue).
    const QString documents = Paths::documentsFolder();
    QHash<QString, QByteArray> before;
    for (const QString &name : keptDocuments) {
        writeFile(documents + u'/' + name, name.toUtf8() + " as the user left it");
        before.insert(name, readAll(documents + u'/' + name));
    }

    ConsoleCapture console;
    QVERIFY(resetAllData(LabManager(app.settings, app.database, app.statistics)).statisticsReset);

    // Lines in step order.
    const QStringList lines = console.lines();
    const qsizetype cleared = lines.indexOf(QStringLiteral("UserDefaults cleared"));
    const qsizetype settingsReset = lines.indexOf(QStringLiteral("Settings reset to default"));
    const qsizetype statisticsReset = lines.indexOf(QStringLiteral("Statistics database reset completed"));
    QVERIFY(cleared >= 0 && settingsReset > cleared && statisticsReset > settingsReset);

    // Preferences gone, settings back to their defaults on disk.
    for (const char *key : {"MusicFolderPath", "LastScanTime", "AppLanguage"})
        QVERIFY2(!UserDefaults::contains(QString::fromLatin1(key)), key);
    AppSettingsManager reread;
    QCOMPARE(reread.settings().volume, 0.7f);
    QCOMPARE(reread.settings().selectedThemeId, QStringLiteral("Forest"));
    QVERIFY(!reread.settings().lastPlayedSongPath);

    // Everything else untouched.
    for (const QString &name : keptDocuments)
        QCOMPARE(readAll(documents + u'/' + name), before.value(name));
    QCOMPARE(readAll(app.logger.logFilePath()), QByteArray("a line of the log\n"));

    // The statistics start afresh; the song that goes on playing is recorded in a new session, and
    // the next flush lands in that session's row rather than in the deleted one.
    QVERIFY(app.player.isPlaying());
    settleStatistics(app);
    QCOMPARE(count(databasePath, "appStatistics"), 1);
    QCOMPARE(count(databasePath, "completedSongs"), 0);
    QCOMPARE(count(databasePath, "playingSessions"), 1);
    QVERIFY(app.statistics.currentSession());
    const qint64 newSessionId = *app.statistics.currentSession()->id;
    QVERIFY(newSessionId != oldSessionId);
    app.clock.advance(12000);
    app.statistics.updatePlayingDuration();
    settleStatistics(app);
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT id, accumulatedDuration FROM playingSessions");
    QVERIFY(query.executeStep());
    QCOMPARE(query.getColumn(0).getInt64(), newSessionId);
    QCOMPARE(query.getColumn(1).getInt64(), 12);
    QCOMPARE(db.execAndGet("SELECT totalDuration FROM appStatistics WHERE id = 1").getInt64(), 12);

    // A second reset empties the tables again.
    QVERIFY(resetAllData(LabManager(app.settings, app.database, app.statistics)).statisticsReset);
    QCOMPARE(count(databasePath, "appStatistics"), 1);
}

void AuxiliaryWindowsTest::resetWithoutDatabaseStillResetsTheRest()
{
    MainWindowFixture app;
    // A database whose file cannot be made: its folder is a regular file.
    const QString blocker = m_environment->root() + QStringLiteral("/not-a-folder");
    writeFile(blocker, "x");
    StatisticsDatabase closed(blocker + QStringLiteral("/statistics.sqlite"), app.clock);
    QVERIFY(!closed.dbQueue());
    StatisticsManager statistics(closed, app.clock);
    UserDefaults::setValue(QStringLiteral("MusicFolderPath"), QStringLiteral("/music"));
    app.player.setVolume(0.2f);

    ConsoleCapture console;
    const LabManager::Result result = resetAllData(LabManager(app.settings, closed, statistics));
    QVERIFY(!result.statisticsReset);
    QCOMPARE(result.statisticsError, QStringLiteral("Statistics database is not open; statistics reset skipped"));
    QVERIFY(!UserDefaults::contains(QStringLiteral("MusicFolderPath")));
    QCOMPARE(app.settings.settings().volume, 0.7f);
    QVERIFY(console.lines().contains(QStringLiteral("Settings reset to default")));
    QVERIFY(!console.lines().contains(QStringLiteral("Statistics database reset completed")));
}

void AuxiliaryWindowsTest::laboratoryAsksBeforeResetting()
{
    MainWindowFixture app;
    app.player.setVolume(0.25f);
    LaboratoryViewModel lab;
    lab.setServices(&app.services);
    QSignalSpy dismissed(&lab, &LaboratoryViewModel::dismissRequested);

    lab.requestCleanData();
    QVERIFY(lab.showConfirmation());
    lab.cancelCleanData();
    QVERIFY(!lab.showConfirmation());
    QCOMPARE(dismissed.count(), 0);
    QCOMPARE(app.settings.settings().volume, 0.25f);

    // The reset runs: the screen says so and takes no second one until it is done.
    QSignalSpy resetting(&lab, &LaboratoryViewModel::resettingChanged);
    lab.requestCleanData();
    lab.confirmCleanData();
    QVERIFY(!lab.showConfirmation());
    QVERIFY(lab.resetting());
    QCOMPARE(app.settings.settings().volume, 0.7f);
    lab.requestCleanData();
    QVERIFY(!lab.showConfirmation());
    QTRY_COMPARE(dismissed.count(), 1);
    QVERIFY(!lab.resetting());
    QCOMPARE(resetting.count(), 2);
    QVERIFY(!lab.statisticsResetFailed());

    QCOMPARE(lab.title(), app.localization.localizedString(QStringLiteral("laboratory")));
    QCOMPARE(lab.sectionTitle(), QStringLiteral("Debug Actions"));
}

// The reset deletes the rows of the playing song's session. Once it has emptied the tables a
// song that plays on is recorded in a new session, a paused one when it resumes. When another
// process holds the database for longer than the reset waits, the session goes on in its own row
// as if no reset had been tried: no second play, and the listening after it lands there once
// the lock goes. A song started while the reset waits keeps the session it got.
// The reset waits for the database: briefly, then it empties the tables ("emptied"), or past its
// timeout, and fails ("locked"). What the playing song does before it and while it waits lands in
// a new session once the tables are empty, and in the song's own session when they are not.
void AuxiliaryWindowsTest::resetAndThePlayingSong_data()
{
    QTest::addColumn<bool>("locked");
    // Before the reset: "paused" 4 s after the last flush, or playing. While it waits, after 5 s:
    // "next" song, the song "ends" (the next one follows), "pause", or "resume" (the paused song,
    // at once).
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("sessions"); // title and seconds of each row at the end
    QTest::addColumn<qint64>("plays");
    QTest::addColumn<qint64>("completed");
    QTest::addColumn<bool>("firstRowKept");
    // Listening: 30 s before the reset, 5 s while it waits (not while paused), 12 s after its
    // outcome, the paused song resumed.
    const auto first = [](int seconds) { return QStringLiteral("First %1").arg(seconds); };
    const auto second = QStringLiteral("Second 12");
    QTest::addRow("emptied, playing") << false << QString() << QStringList{first(17)} << qint64(1) << qint64(0) << false;
    QTest::addRow("emptied, paused") << false << QStringLiteral("paused") << QStringList{first(12)} << qint64(1) << qint64(0)
                                     << false;
    QTest::addRow("emptied, next song") << false << QStringLiteral("next") << QStringList{first(5), second} << qint64(2)
                                        << qint64(0) << false;
    QTest::addRow("emptied, song ends") << false << QStringLiteral("ends") << QStringList{first(5), second} << qint64(2)
                                        << qint64(1) << false;
    QTest::addRow("emptied, pause") << false << QStringLiteral("pause") << QStringList{first(17)} << qint64(1) << qint64(0)
                                    << false;
    QTest::addRow("emptied, resume") << false << QStringLiteral("resume") << QStringList{first(17)} << qint64(1)
                                     << qint64(0) << false;
    QTest::addRow("locked, playing") << true << QString() << QStringList{first(47)} << qint64(1) << qint64(0) << true;
    QTest::addRow("locked, paused") << true << QStringLiteral("paused") << QStringList{first(46)} << qint64(1) << qint64(0)
                                    << true;
    QTest::addRow("locked, next song") << true << QStringLiteral("next") << QStringList{first(35), second} << qint64(2)
                                       << qint64(0) << true;
    QTest::addRow("locked, song ends") << true << QStringLiteral("ends") << QStringList{first(35), second} << qint64(2)
                                       << qint64(1) << true;
    QTest::addRow("locked, pause") << true << QStringLiteral("pause") << QStringList{first(47)} << qint64(1) << qint64(0)
                                   << true;
    QTest::addRow("locked, resume") << true << QStringLiteral("resume") << QStringList{first(51)} << qint64(1) << qint64(0)
                                    << true;
}

void AuxiliaryWindowsTest::resetAndThePlayingSong()
{
    QFETCH(bool, locked);
    QFETCH(QString, action);
    QFETCH(QStringList, sessions);
    QFETCH(qint64, plays);
    QFETCH(qint64, completed);
    QFETCH(bool, firstRowKept);
    m_environment = std::make_unique<TestEnvironment>(); // a database of its own for each row
    MainWindowFixture app;
    const Song first = songOnFile(app, m_environment->root(), QStringLiteral("First"));
    const Song second = songOnFile(app, m_environment->root(), QStringLiteral("Second"));
    app.player.playSong(first, {first, second});
    app.clock.advance(30000);
    app.statistics.updatePlayingDuration();
    if (action == QStringLiteral("paused") || action == QStringLiteral("resume")) {
        app.clock.advance(4000);
        app.player.pause();
    }
    settleStatistics(app);
    const QString databasePath = app.database.filePath();
    const qint64 firstId = *app.statistics.currentSession()->id;

    // Another process holds the database: past the reset's timeout, or for a moment.
    std::optional<WriteLock> lock;
    std::optional<WriteLockHolder> moment;
    if (locked)
        lock.emplace(databasePath);
    else
        moment.emplace(databasePath, std::chrono::milliseconds(1000));
    ConsoleCapture console;
    const LabManager::Result result = resetAllData(LabManager(app.settings, app.database, app.statistics), [&] {
        if (action == QStringLiteral("resume"))
            app.player.resume();
        app.clock.advance(5000);
        if (action == QStringLiteral("next"))
            app.player.playSong(second, {first, second});
        else if (action == QStringLiteral("ends"))
            app.audio.last()->finish(true);
        else if (action == QStringLiteral("pause"))
            app.player.pause();
    });
    QCOMPARE(result.statisticsReset, !locked);
    // Counting goes on only for a song that plays.
    QCOMPARE(app.statistics.isUpdateTimerActive(), app.player.isPlaying());
    lock.reset();
    moment.reset();
    settleStatistics(app);

    if (!app.player.isPlaying())
        app.player.resume();
    app.clock.advance(12000);
    app.statistics.updatePlayingDuration(); // what the timer does
    settleStatistics(app);
    const QStringList lines = console.finish();
    if (locked)
        QVERIFY(lines.contains(QStringLiteral("Failed to reset statistics database: database is locked")));
    QVERIFY2(lines.filter(QStringLiteral("Failed to")).size() == (locked ? 1 : 0), qPrintable(lines.join(u'\n')));

    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement rows(db, "SELECT id, songTitle, accumulatedDuration FROM playingSessions ORDER BY id");
    QStringList stored;
    QList<qint64> ids;
    while (rows.executeStep()) {
        ids << rows.getColumn(0).getInt64();
        stored << QString::fromUtf8(rows.getColumn(1).getText()) + u' ' + QString::number(rows.getColumn(2).getInt64());
    }
    QCOMPARE(stored, sessions);
    QCOMPARE(!ids.isEmpty() && ids.first() == firstId, firstRowKept);
    QVERIFY(app.statistics.currentSession());
    QCOMPARE(app.statistics.currentSession()->id, std::optional<qint64>(ids.last()));
    qint64 seconds = 0;
    for (const QString &row : std::as_const(stored))
        seconds += row.section(u' ', 1).toLongLong();
    QCOMPARE(sum(databasePath, "SELECT totalPlayCount FROM appStatistics"), plays);
    QCOMPARE(sum(databasePath, "SELECT SUM(playCount) FROM dailyStatistics"), plays);
    QCOMPARE(sum(databasePath, "SELECT totalDuration FROM appStatistics"), seconds);
    QCOMPARE(sum(databasePath, "SELECT SUM(duration) FROM dailyStatistics"), seconds);
    QCOMPARE(count(databasePath, "completedSongs"), completed);
    QCOMPARE(sum(databasePath, "SELECT totalCompletedCount FROM appStatistics"), completed);
    QCOMPARE(sum(databasePath, "SELECT COUNT(*) FROM playingSessions WHERE isCompleted"), completed);
}

void AuxiliaryWindowsTest::logViewerShowsWhatTheLoggerGives_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<int>("expectedLines");

    QTest::addRow("missing") << QByteArray() << QStringLiteral("No logs available") << 1;
    QTest::addRow("small, whole") << QByteArray("one\ntwo\nthree") << QStringLiteral("one\ntwo\nthree") << 3;
    QByteArray large;
    for (int i = 0; i < 3000; ++i)
        large += "line " + QByteArray::number(i) + " of a long playback log that grows\n";
    QTest::addRow("large, last lines") << large << QStringLiteral("... (showing last 1000 lines) ...") << 1002;
}

void AuxiliaryWindowsTest::logViewerShowsWhatTheLoggerGives()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, expectedStart);
    QFETCH(int, expectedLines);
    MainWindowFixture app;
    QFile::remove(app.logger.logFilePath());
    if (!log.isEmpty())
        writeFile(app.logger.logFilePath(), log);

    LogViewerModel viewer;
    viewer.setServices(&app.services);
    QSignalSpy reads(&viewer, &LogViewerModel::logRead);
    viewer.shown();
    // Read off the main thread: the text comes once the read is done.
    QTRY_COMPARE(reads.count(), 1);
    QVERIFY2(viewer.logContent().startsWith(expectedStart), qPrintable(viewer.logContent().left(80)));
    QCOMPARE(viewer.logContent().split(u'\n').size(), expectedLines);
    if (log.size() > PlaybackLogger::wholeFileLimit)
        QVERIFY(viewer.logContent().contains(QStringLiteral("\nline 2999 of a long playback log that grows")));
}

// One read runs at a time: requests while it runs (a refresh tick, a click) make one more read
// after it, never a queue of them.
void AuxiliaryWindowsTest::logViewerReadsOneAtATime()
{
    MainWindowFixture app;
    writeFile(app.logger.logFilePath(), "first\n");
    LogViewerModel viewer;
    viewer.setServices(&app.services);
    QSignalSpy reads(&viewer, &LogViewerModel::logRead);
    for (int i = 0; i < 20; ++i)
        viewer.loadLog();
    QTRY_COMPARE(reads.count(), 2);
    QCOMPARE(viewer.logContent(), QStringLiteral("first\n"));
    // Nothing more is on its way.
    app.logger.readLogContent(1).waitForFinished();
    QCoreApplication::processEvents();
    QCOMPARE(reads.count(), 2);

    // Emptying while a read runs drops what that read found.
    viewer.loadLog();
    viewer.clearLog();
    QTRY_COMPARE(reads.count(), 3);
    QCOMPARE(viewer.logContent(), QString());
}

// A FIFO at the log's place is never opened: the viewer shows the fixed text at once, and once a
// real log is back it shows that.
void AuxiliaryWindowsTest::logViewerGoesOnAfterAPipeInPlaceOfTheLog()
{
    MainWindowFixture app;
    QFile::remove(app.logger.logFilePath());
    LogViewerModel viewer;
    {
        FifoFixture fifo(app.logger.logFilePath());
        QVERIFY(fifo.isValid());
        viewer.setServices(&app.services);
        viewer.shown();
        QTRY_COMPARE(viewer.logContent(), QStringLiteral("Unable to read log file"));
        QVERIFY2(!fifo.releasedAReader(), "the FIFO was opened and waited on");
    }
    writeFile(app.logger.logFilePath(), "back again\n");
    viewer.loadLog();
    QTRY_COMPARE(viewer.logContent(), QStringLiteral("back again\n"));
}

void AuxiliaryWindowsTest::logViewerRefreshesOnlyWhileToggledAndShown()
{
    MainWindowFixture app;
    LogViewerModel viewer;
    showLog(viewer, app, "first\n");
    QSignalSpy reads(&viewer, &LogViewerModel::logRead);

    writeFile(app.logger.logFilePath(), "second\n");
    viewer.setAutoRefresh(true);
    QVERIFY(viewer.refreshTimerActive());
    // The start loads nothing; the first tick, a second later, does.
    QCoreApplication::processEvents();
    QCOMPARE(reads.count(), 0);
    QCOMPARE(viewer.logContent(), QStringLiteral("first\n"));
    QTRY_COMPARE_WITH_TIMEOUT(viewer.logContent(), QStringLiteral("second\n"), 3000);

    viewer.setAutoRefresh(false);
    QVERIFY(!viewer.refreshTimerActive());

    // Taken off screen, the timer stops but the toggle stays on; shown again, it runs again.
    viewer.setAutoRefresh(true);
    viewer.hidden();
    QVERIFY(!viewer.refreshTimerActive());
    QVERIFY(viewer.autoRefresh());
    writeFile(app.logger.logFilePath(), "third\n");
    viewer.shown();
    QTRY_COMPARE(viewer.logContent(), QStringLiteral("third\n"));
    QVERIFY(viewer.refreshTimerActive());
}

void AuxiliaryWindowsTest::logViewerClearsAtOnce()
{
    MainWindowFixture app;
    LogViewerModel viewer;
    showLog(viewer, app, "something played\n");
    viewer.clearLog();
    QCOMPARE(viewer.logContent(), QString());
    QTRY_COMPARE(QFileInfo(app.logger.logFilePath()).size(), 0);
}

void AuxiliaryWindowsTest::logViewerExports()
{
    MainWindowFixture app;
    QCOMPARE(LogViewerModel::proposedExportName(QDateTime::fromMSecsSinceEpoch(1700000000900, QTimeZone::utc())),
             QStringLiteral("playback_log_1700000000.txt"));

    LogViewerModel viewer;
    viewer.setServices(&app.services);
    const QString target = m_environment->root() + QStringLiteral("/export.txt");

    // Empty text: an empty file.
    QVERIFY(viewer.exportLog(QUrl::fromLocalFile(target)));
    QCOMPARE(readAll(target), QByteArray());

    writeFile(app.logger.logFilePath(), "播放 one\n");
    viewer.loadLog();
    QTRY_COMPARE(viewer.logContent(), QStringLiteral("播放 one\n"));
    QVERIFY(viewer.exportLog(QUrl::fromLocalFile(target)));
    QCOMPARE(readAll(target), QByteArray("播放 one\n"));
    QVERIFY(viewer.exportError().isEmpty());

    // A folder that cannot hold files: the failure is printed and shown, nothing is written.
    const QString blocker = m_environment->root() + QStringLiteral("/a-file");
    writeFile(blocker, "x");
    ConsoleCapture console;
    QVERIFY(!viewer.exportLog(QUrl::fromLocalFile(blocker + QStringLiteral("/export.txt"))));
    QVERIFY(!viewer.exportError().isEmpty());
    QCOMPARE(console.lines().size(), 1);
    QVERIFY(console.lines().first().startsWith(QStringLiteral("Failed to export playback log: ")));
    QCOMPARE(readAll(blocker), QByteArray("x"));
}

void AuxiliaryWindowsTest::logViewerExportTargets_data()
{
    QTest::addColumn<QUrl>("chosen");
    QTest::addColumn<QString>("target");
    const QString folder = QStringLiteral("/home/someone/Exports");
    QTest::addRow("a file chosen in the list") << QUrl::fromLocalFile(folder + QStringLiteral("/old.txt"))
                                               << folder + QStringLiteral("/old.txt");
    QTest::addRow("a typed name") << QUrl(QStringLiteral("mine.txt")) << folder + QStringLiteral("/mine.txt");
    QTest::addRow("a typed name without extension") << QUrl(QStringLiteral("mine")) << folder + QStringLiteral("/mine.txt");
    QTest::addRow("a typed name of another type") << QUrl(QStringLiteral("mine.log")) << folder + QStringLiteral("/mine.log");
    QTest::addRow("a typed name with spaces") << QUrl(QStringLiteral("播放 日志.txt"))
                                              << folder + QStringLiteral("/播放 日志.txt");
    QTest::addRow("a typed path") << QUrl(QStringLiteral("sub/mine.txt")) << folder + QStringLiteral("/sub/mine.txt");
    QTest::addRow("a typed absolute path") << QUrl(QStringLiteral("/tmp/mine.txt")) << QStringLiteral("/tmp/mine.txt");
}

// The save dialog answers a typed name as it was typed: it is a file in the folder shown.
void AuxiliaryWindowsTest::logViewerExportTargets()
{
    QFETCH(QUrl, chosen);
    QFETCH(QString, target);
    QCOMPARE(LogViewerModel::exportTarget(chosen, QUrl::fromLocalFile(QStringLiteral("/home/someone/Exports"))), target);
}

// Without a documents folder the dialog opens in the home folder, where the proposed file can be
// written.
void AuxiliaryWindowsTest::logViewerExportStartsInAFolderThatExists()
{
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = m_environment->root() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    LogViewerModel viewer;
    const QString proposed = viewer.proposedExportLocation().toLocalFile();
    const QString documents = home + QStringLiteral("/Documents");
    QVERIFY(QDir().mkpath(documents));
    const QString inDocuments = viewer.proposedExportLocation().toLocalFile();
    qputenv("HOME", savedHome);

    QCOMPARE(QFileInfo(proposed).path(), home);
    QVERIFY2(QFileInfo(proposed).fileName().startsWith(QStringLiteral("playback_log_")), qPrintable(proposed));
    QCOMPARE(QFileInfo(inDocuments).path(), documents);
    QCOMPARE(LogViewerModel::exportFolder(QString(), home), home);
}

// A file that exists is replaced only when the user says so, and then whole, through a new file
// renamed over it.
void AuxiliaryWindowsTest::logViewerAsksBeforeReplacing()
{
    MainWindowFixture app;
    LogViewerModel viewer;
    showLog(viewer, app, "new content\n");

    const QString folder = m_environment->root() + QStringLiteral("/exports");
    const QString existing = folder + QStringLiteral("/kept.txt");
    writeFile(existing, "the user's own file");
    // A second name for the same file keeps what it held when the export writes a new file.
    const QString otherName = folder + QStringLiteral("/other-name.txt");
    QVERIFY(::link(QFile::encodeName(existing).constData(), QFile::encodeName(otherName).constData()) == 0);

    QSignalSpy asked(&viewer, &LogViewerModel::replaceQuestionChanged);
    viewer.chooseExportTarget(QUrl(QStringLiteral("kept")), QUrl::fromLocalFile(folder));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(viewer.replaceQuestion(), QStringLiteral("“kept.txt” already exists. Do you want to replace it?"));
    QCOMPARE(readAll(existing), QByteArray("the user's own file"));
    viewer.cancelReplace();
    QCOMPARE(viewer.replaceQuestion(), QString());
    QCOMPARE(readAll(existing), QByteArray("the user's own file"));

    viewer.chooseExportTarget(QUrl::fromLocalFile(existing), QUrl::fromLocalFile(folder));
    QVERIFY(!viewer.replaceQuestion().isEmpty());
    QVERIFY(viewer.confirmReplace());
    QCOMPARE(viewer.replaceQuestion(), QString());
    QCOMPARE(readAll(existing), QByteArray("new content\n"));
    QCOMPARE(readAll(otherName), QByteArray("the user's own file"));

    // A new name is written at once.
    asked.clear();
    viewer.chooseExportTarget(QUrl(QStringLiteral("fresh")), QUrl::fromLocalFile(folder));
    QCOMPARE(asked.count(), 0);
    QCOMPARE(readAll(folder + QStringLiteral("/fresh.txt")), QByteArray("new content\n"));
}

namespace {
QQuickItem *buttonWithText(QQuickWindow *window, const QString &text)
{
    for (QQuickItem *item : window->findChildren<QQuickItem *>()) {
        if (item->inherits("QQuickAbstractButton") && item->isVisible() && item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

void clickItem(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}
} // namespace

// The real save dialog: it opens in the home folder when there is no documents folder, offers
// Save, takes a typed name, and a name that exists is replaced only after the viewer's question.
void AuxiliaryWindowsTest::logViewerExportsThroughTheSaveDialog()
{
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = m_environment->root() + QStringLiteral("/dialog-home");
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });

    MainWindowFixture app;
    writeFile(app.logger.logFilePath(), "exported line\n");
    QVERIFY(app.load());
    app.controller()->setShowLogViewer(true);
    QTRY_COMPARE(app.find(QStringLiteral("logContent"))->property("text").toString(), QStringLiteral("exported line\n"));

    for (int round = 0; round < 2; ++round) {
        app.click(QStringLiteral("exportButton"));
        QTRY_VERIFY(app.find(QStringLiteral("exportChooser")));
        QObject *chooser = app.find(QStringLiteral("exportChooser"));
        QCOMPARE(chooser->property("currentFolder").toUrl(), QUrl::fromLocalFile(home));
        auto *nameField = qobject_cast<QQuickItem *>(app.find(QStringLiteral("fileNameTextField")));
        QTRY_VERIFY(nameField && nameField->isVisible());
        QVERIFY(nameField->property("text").toString().startsWith(QStringLiteral("playback_log_")));
        QQuickItem *save = buttonWithText(app.window(), QStringLiteral("Save"));
        QVERIFY(save);
        if (round == 0)
            app.render(QStringLiteral("logviewer-export.png"));

        // The user types a name of their own.
        clickItem(app.window(), nameField);
        QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
        for (const char key : QByteArray("typed name"))
            QTest::keyClick(app.window(), key);
        QCOMPARE(nameField->property("text").toString(), QStringLiteral("typed name"));
        clickItem(app.window(), save);
        QTRY_VERIFY(!app.find(QStringLiteral("exportChooser")));
        if (round == 0) {
            QCOMPARE(readAll(home + QStringLiteral("/typed name.txt")), QByteArray("exported line\n"));
            writeFile(home + QStringLiteral("/typed name.txt"), "the user's own file");
            continue;
        }
        // The second time the name exists: nothing is written before the user answers.
        QTRY_VERIFY(app.item(QStringLiteral("confirmReplaceButton"))->isVisible());
        QCOMPARE(readAll(home + QStringLiteral("/typed name.txt")), QByteArray("the user's own file"));
        app.render(QStringLiteral("logviewer-export-replace.png"));
        // Escape answers the question, not the viewer.
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QTRY_VERIFY(!app.item(QStringLiteral("confirmReplaceButton"))->isVisible());
        QVERIFY(app.controller()->showLogViewer());
        QCOMPARE(readAll(home + QStringLiteral("/typed name.txt")), QByteArray("the user's own file"));
        QObject *viewer = app.find(QStringLiteral("logViewerModel"));
        QMetaObject::invokeMethod(viewer, "chooseExportTarget", Q_ARG(QUrl, QUrl(QStringLiteral("typed name"))),
                                  Q_ARG(QUrl, QUrl::fromLocalFile(home)));
        QTRY_VERIFY(app.item(QStringLiteral("confirmReplaceButton"))->isVisible());
        app.click(QStringLiteral("confirmReplaceButton"));
        QTRY_VERIFY(!app.item(QStringLiteral("confirmReplaceButton"))->isVisible());
        QCOMPARE(readAll(home + QStringLiteral("/typed name.txt")), QByteArray("exported line\n"));
    }
}

// In a main window of its smallest size the viewer shrinks to the window: its header, with
// Export and Close, stays in sight. Where there is room it keeps its 900 x 700.
void AuxiliaryWindowsTest::logViewerFitsTheSmallestWindow()
{
    MainWindowFixture app;
    QVERIFY(app.load());
    app.controller()->setShowLogViewer(true);
    QTRY_VERIFY(app.find(QStringLiteral("closeButton")));
    QObject *sheet = app.find(QStringLiteral("logViewerSheet"));
    QVERIFY(sheet);
    const auto size = [sheet] { return QSizeF(sheet->property("width").toReal(), sheet->property("height").toReal()); };
    QTRY_COMPARE(size(), QSizeF(900, 700));

    app.window()->resize(900, 600);
    const QRectF window(QPointF(0, 0), QSizeF(app.window()->size()));
    QTRY_COMPARE(size(), QSizeF(900, 600));
    for (const char *name : {"closeButton", "exportButton", "autoRefreshToggle"}) {
        QQuickItem *control = app.item(QString::fromLatin1(name));
        const QRectF placed = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        QVERIFY2(window.contains(placed), name);
    }
    app.render(QStringLiteral("logviewer-smallest-window.png"));
    // The window's own close still reaches it.
    app.click(QStringLiteral("closeButton"));
    QTRY_VERIFY(!app.controller()->showLogViewer());
}

void AuxiliaryWindowsTest::aboutRowsVersionAndLinks()
{
    QCOMPARE(AboutViewModel::versionText(QString()), QStringLiteral("1.0.0"));
    QCOMPARE(AboutViewModel::versionText(QStringLiteral("2.3.1")), QStringLiteral("2.3.1"));

    MainWindowFixture app;
    AboutViewModel about;
    about.setLocalization(&app.localization);
    SocialMediaListModel *rows = about.socialMedias();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList keys = {QStringLiteral("social.website"), QStringLiteral("social.xhs"),
                              QStringLiteral("social.weibo"), QStringLiteral("social.email")};
    const QStringList icons = {QStringLiteral("globe"), QStringLiteral("person.crop.square"),
                               QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("envelope")};
    QCOMPARE(rows->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = rows->index(row);
        QCOMPARE(rows->entries().at(row).name, keys.at(row));
        QCOMPARE(index.data(SocialMediaListModel::NameRole).toString(), app.localization.localizedString(keys.at(row)));
        QCOMPARE(index.data(SocialMediaListModel::IconRole).toString(), icons.at(row));
        QVERIFY(AboutViewModel::isOpenableLink(index.data(SocialMediaListModel::UrlRole).toString()));
    }
    QVERIFY(rows->index(0).data(SocialMediaListModel::UrlRole).toString().startsWith(QStringLiteral("https://")));
    QVERIFY(rows->index(2).data(SocialMediaListModel::DisplayValueRole).toString().startsWith(u'@'));
    QVERIFY(rows->index(3).data(SocialMediaListModel::UrlRole).toString().startsWith(QStringLiteral("mailto:")));

    // A language change renames the rows.
    QSignalSpy renamed(rows, &QAbstractItemModel::dataChanged);
    app.localization.setLanguage(QStringLiteral("zh-Hans"));
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(rows->index(3).data(SocialMediaListModel::NameRole).toString(),
             app.localization.localizedString(QStringLiteral("social.email")));

    QVERIFY(!AboutViewModel::isOpenableLink(QStringLiteral("not a link")));
    QVERIFY(!AboutViewModel::isOpenableLink(QString()));
    QVERIFY(!about.openLink(-1));
    QVERIFY(!about.openLink(4));
}

void AuxiliaryWindowsTest::aboutIconDrawsOnTheSoftwareRenderer_data()
{
    QTest::addColumn<QUrl>("icon");
    QTest::addColumn<bool>("loads");
    QTest::addRow("the app's icon") << QUrl(QStringLiteral("qrc:/Quavermill/App/desktop/quavermill.svg")) << true;
    const QUrl missing = QUrl::fromLocalFile(m_environment->root() + QStringLiteral("/gone.svg"));
    QTest::addRow("an icon that cannot be read") << missing << false;
    QTest::addRow("no icon") << QUrl() << false;
}

// The software renderer draws no shader effects: the icon, its shadow and, where the icon cannot
// be read, the symbol in its place must draw without one. Read from the grabbed window, against
// the icon as its own file draws it.
void AuxiliaryWindowsTest::aboutIconDrawsOnTheSoftwareRenderer()
{
    QFETCH(QUrl, icon);
    QFETCH(bool, loads);
    const auto api = QQuickWindow::graphicsApi();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    AboutViewModel::setApplicationIconSource(icon);
    const auto restore = qScopeGuard([api] {
        QQuickWindow::setGraphicsApi(api);
        AboutViewModel::setApplicationIconSource({});
    });

    MainWindowFixture app;
    QVERIFY(app.load());
    const std::unique_ptr<QQuickWindow> window = showAboutWindow(app);
    QVERIFY(window);
    QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    auto *iconItem = window->findChild<QQuickItem *>(QStringLiteral("appIcon"));
    QVERIFY(iconItem);
    QCOMPARE(iconItem->size(), QSizeF(80, 80));
    QCOMPARE(window->findChild<QQuickItem *>(QStringLiteral("fallbackIcon"))->isVisible(), !loads);
    const QImage frame = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(frame.size(), window->size());
    frame.save(TestEnvironment::artifactsFolder()
               + QStringLiteral("/about-icon-%1.png").arg(QString::fromUtf8(QTest::currentDataTag())));
    const QPoint origin = iconItem->mapToScene(QPointF(0, 0)).toPoint();
    const auto close = [](const QColor &a, const QColor &b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
               && std::abs(a.blue() - b.blue()) <= tolerance;
    };

    if (!loads) {
        // The symbol, in the theme's accent colour, fills part of the square.
        const QColor accent = app.themeManager.currentTheme().accentColor;
        int accentPixels = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                accentPixels += close(frame.pixelColor(origin + QPoint(x, y)), accent, 16);
        QVERIFY2(accentPixels > 400, qPrintable(QString::number(accentPixels)));
        return;
    }

    // Where the icon is opaque the window shows its colours.
    QImageReader reader(icon.toString().replace(QStringLiteral("qrc:"), QStringLiteral(":")));
    reader.setScaledSize(QSize(80, 80));
    const QImage reference = reader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!reference.isNull(), qPrintable(reader.errorString()));
    int opaque = 0, matching = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            const QColor expected = reference.pixelColor(x, y);
            if (expected.alpha() < 255)
                continue;
            ++opaque;
            matching += close(frame.pixelColor(origin + QPoint(x, y)), expected, 24);
        }
    }
    QVERIFY(opaque > 3000);
    QVERIFY2(matching > opaque * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(matching).arg(opaque)));

    // The shadow darkens the window just under the icon's plate, and fades out before the name.
    const auto lightness = [&](int y) { return frame.pixelColor(origin + QPoint(40, y)).lightness(); };
    const int under = lightness(77), clear = lightness(92);
    QVERIFY2(under < clear - 6, qPrintable(QStringLiteral("%1 under the plate, %2 clear of it").arg(under).arg(clear)));
}

void AuxiliaryWindowsTest::auxiliaryScreensRender()
{
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        // The language at launch is the saved one when there is one.
        UserDefaults::setValue(QStringLiteral("AppLanguage"), language);
        MainWindowFixture app(language);
        QCOMPARE(app.localization.currentLanguage(), language);
        writeFile(app.logger.logFilePath(), "2026-03-14 10:00:00 played Neon Rain\n2026-03-14 10:03:20 completed\n");
        QVERIFY(app.load());
        MainViewController *main = app.controller();
        QVERIFY(main);

        main->setShowLogViewer(true);
        QTRY_VERIFY(app.find(QStringLiteral("logContent")));
        QTRY_COMPARE(app.find(QStringLiteral("logContent"))->property("text").toString(),
                 QStringLiteral("2026-03-14 10:00:00 played Neon Rain\n2026-03-14 10:03:20 completed\n"));
        app.render(QStringLiteral("logviewer-%1.png").arg(language));
        // Escape closes it.
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QTRY_VERIFY(!main->showLogViewer());

        main->setShowLaboratory(true);
        QVERIFY(main->showSettings());
        QTRY_VERIFY(app.find(QStringLiteral("cleanDataRow")));
        app.render(QStringLiteral("laboratory-%1.png").arg(language));
        auto *lab = app.find(QStringLiteral("laboratoryModel"));
        QVERIFY(lab);
        QMetaObject::invokeMethod(lab, "requestCleanData");
        QTRY_VERIFY(app.find(QStringLiteral("confirmationConfirmButton")));
        app.render(QStringLiteral("laboratory-confirm-%1.png").arg(language));
        QMetaObject::invokeMethod(lab, "cancelCleanData");

        // The About window's content on its own window.
        const std::unique_ptr<QQuickWindow> window = showAboutWindow(app);
        QVERIFY(window);
        QQuickWindow *aboutWindow = window.get();
        aboutWindow->grabWindow().save(TestEnvironment::artifactsFolder() + QStringLiteral("/about-%1.png").arg(language));
        QCOMPARE(aboutWindow->findChild<QObject *>(QStringLiteral("versionLine"))->property("text").toString(),
                 app.localization.localizedString(QStringLiteral("version")) + QStringLiteral(" 1.0.0"));
        // No application icon in the tests: the placeholder shows.
        QVERIFY(aboutWindow->findChild<QQuickItem *>(QStringLiteral("fallbackIcon"))->isVisible());
    }
}

QTEST_MAIN(AuxiliaryWindowsTest)
#include "tst_auxiliary_windows.moc"
