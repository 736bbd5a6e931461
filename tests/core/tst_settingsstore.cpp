/*
 * Checks how AppSettingsManager loads and saves AppSettings.json in the documents folder. A
 * missing document gives the defaults. A document that cannot be decoded or read also gives the
 * defaults and is kept aside as AppSettings.json.bad, and a failed save leaves the previous
 * document as it was. Each manager is built through makeStore, so the lines it prints while
 * loading can be compared, and each save's lines are caught with ConsoleCapture. Cases that need
 * file permissions to bind run inside UnprivilegedScope.
 */
#include "AppSettingsManager.h"
#include "CoreTestSupport.h"
#include "TestEnvironment.h"
#include "UnprivilegedScope.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <sys/stat.h>

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;

    // The one document path; its moved-aside copy is checked at this path plus .bad.
    QString documentPath() const { return m_env->documentsFolder() + QStringLiteral("/AppSettings.json"); }

    // Each call builds a fresh manager, a new launch that reads the document while it is built;
    // lines receives what it printed.
    static std::unique_ptr<AppSettingsManager> load(QStringList *lines = nullptr) { return makeStore<AppSettingsManager>(lines); }

    // Parses what the last save wrote; bytes that are not a JSON object give an empty object, so
    // key checks on it fail.
    QJsonObject writtenDocument() const { return QJsonDocument::fromJson(fileBytes(documentPath())).object(); }

    static const QByteArray &fullDocument()
    {
        // Theme, volume and tab all differ from the defaults (Forest, 0.7, Songs), so loading the
        // defaults can never pass for loading this document; the bytes are built once, on first
        // use.
        static const QByteArray bytes = R"({"selectedThemeId":"Dracula","playMode":"shuffle",)"
                                        R"("lastPlayedSongPath":"/m/a.flac","lastPlayedPosition":12.5,)"
                                        R"("volume":0.25,"selectedTab":"Albums"})";
        return bytes;
    }

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    // A fresh, empty documents folder for each case, so no document or .bad file carries over from
    // the case before.
    void init() { recreateFolder(m_env->documentsFolder()); }

    void missingDocumentGivesDefaultsAndWritesNothing()
    {
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines, QStringList{QStringLiteral("Settings file not found, using defaults")});
        QCOMPARE(manager->settings(), AppSettings());
        QCOMPARE(manager->settings().selectedThemeId, QStringLiteral("Forest"));
        QCOMPARE(manager->settings().volume, 0.7f);
        // Loading the defaults writes nothing; only the save below creates the file.
        QVERIFY(!QFile::exists(documentPath()));

        QCOMPARE(ConsoleCapture::linesOf([&] { manager->saveSettings(); }),
                 QStringList{QStringLiteral("Successfully saved settings")});
        const QJsonObject written = writtenDocument();
        // A song path of none is left out of the document instead of being written as null.
        QVERIFY(!written.contains(QStringLiteral("lastPlayedSongPath")));
        QCOMPARE(written.value(QStringLiteral("selectedTab")).toString(), QStringLiteral("Songs"));
        // The single-precision volume is written as the user knows it.
        QVERIFY(fileBytes(documentPath()).contains("\"volume\":0.7"));
    }

    void documentLoadsEveryField()
    {
        QVERIFY(writeFile(documentPath(), fullDocument()));
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines, QStringList{QStringLiteral("Successfully loaded settings")});
        const AppSettings &s = manager->settings();
        QCOMPARE(s.selectedThemeId, QStringLiteral("Dracula"));
        QCOMPARE(s.playMode, QStringLiteral("shuffle"));
        QCOMPARE(s.lastPlayedSongPath, std::optional<QString>(QStringLiteral("/m/a.flac")));
        QCOMPARE(s.lastPlayedPosition, 12.5);
        QCOMPARE(s.volume, 0.25f);
        QCOMPARE(s.selectedTab, QStringLiteral("Albums"));
    }

    void absentOrNullSongPathReadsAsNone_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("absent") << QByteArray(R"({"selectedThemeId":"Slate","playMode":"sequence",)"
                                              R"("lastPlayedPosition":0,"volume":1,"selectedTab":"Songs"})");
        QTest::newRow("null") << QByteArray(R"({"selectedThemeId":"Slate","playMode":"sequence","lastPlayedSongPath":null,)"
                                            R"("lastPlayedPosition":0,"volume":1,"selectedTab":"Songs","extra":[1]})");
    }
    void absentOrNullSongPathReadsAsNone()
    {
        QFETCH(QByteArray, document);
        QVERIFY(writeFile(documentPath(), document));
        auto manager = load();
        QCOMPARE(manager->settings().selectedThemeId, QStringLiteral("Slate"));
        QVERIFY(!manager->settings().lastPlayedSongPath);
        // Unknown keys are dropped by the next save.
        QVERIFY(manager->saveSettings());
        // Six known fields minus the absent song path gives five keys; the null row's extra key is
        // gone as well.
        QCOMPARE(writtenDocument().keys().size(), 5);
    }

    void undecodableDocumentGivesDefaultsAndIsKept_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("missing selectedTab") << QByteArray(R"({"selectedThemeId":"Slate","playMode":"shuffle",)"
                                                           R"("lastPlayedPosition":3,"volume":0.5})");
        QTest::newRow("volume as text") << QByteArray(R"({"selectedThemeId":"Slate","playMode":"shuffle",)"
                                                      R"("lastPlayedPosition":3,"volume":"0.5","selectedTab":"Songs"})");
        QTest::newRow("not JSON") << QByteArray("{\"selectedThemeId\":\"Sla");
        QTest::newRow("array") << QByteArray("[]");
        // Single precision would make it infinity, which no later save could write.
        QTest::newRow("volume beyond single precision")
            << QByteArray(R"({"selectedThemeId":"Slate","playMode":"shuffle",)"
                          R"("lastPlayedPosition":3,"volume":1e39,"selectedTab":"Songs"})");
    }
    void undecodableDocumentGivesDefaultsAndIsKept()
    {
        QFETCH(QByteArray, document);
        QVERIFY(writeFile(documentPath(), document));
        QStringList lines;
        auto manager = load(&lines);
        // Exactly one line: the prefix followed by a reason that is not empty.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Failed to load settings: ")), qPrintable(lines.first()));
        QVERIFY(lines.first().size() > QStringLiteral("Failed to load settings: ").size());
        QCOMPARE(manager->settings(), AppSettings());
        // The user's document survives beside the one the next save writes.
        QVERIFY(manager->saveSettings());
        // The save first moved the undecodable bytes, unchanged, to .bad, then wrote the defaults.
        QCOMPARE(fileBytes(documentPath() + QStringLiteral(".bad")), document);
    }

    // A document that exists but cannot be read is never replaced by the defaults: it is moved
    // aside, or, where even that is impossible, every save refuses to write over it and says why.
    void unreadableDocumentIsNeverReplaced()
    {
        QVERIFY(writeFile(documentPath(), fullDocument()));
        const QString folder = m_env->documentsFolder();
        QStringList lines;
        QStringList saveLines;
        {
            UnprivilegedScope unprivileged(m_env->root());
            QVERIFY2(unprivileged.problem().isEmpty(), qPrintable(unprivileged.problem()));
            // The document cannot be read and the folder cannot be written, so the document can be
            // neither loaded nor moved aside.
            QVERIFY(::chmod(documentPath().toLocal8Bit().constData(), 0) == 0);
            QVERIFY(::chmod(folder.toLocal8Bit().constData(), 0500) == 0);
            auto manager = load(&lines);
            QCOMPARE(manager->settings(), AppSettings());
            // The save refuses rather than write the defaults over a document it could not keep.
            saveLines = ConsoleCapture::linesOf([&] { QVERIFY(!manager->saveSettings()); });
            QVERIFY(QFile::exists(documentPath()));

            // Once the folder can be written again, the next save moves the document aside first.
            QVERIFY(::chmod(folder.toLocal8Bit().constData(), 0700) == 0);
            // With the folder writable, the save moves the document to .bad and then writes the
            // defaults.
            QCOMPARE(ConsoleCapture::linesOf([&] { QVERIFY(manager->saveSettings()); }),
                     QStringList{QStringLiteral("Successfully saved settings")});
            // Makes the moved document readable again so its bytes can be compared below.
            QVERIFY(::chmod((documentPath() + QStringLiteral(".bad")).toLocal8Bit().constData(), 0600) == 0);
        }
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Failed to load settings: ")), qPrintable(lines.first()));
        QCOMPARE(saveLines.size(), 1);
        QVERIFY2(saveLines.first().startsWith(QStringLiteral("Failed to save settings: \"AppSettings.json\" could not be kept")),
                 qPrintable(saveLines.first()));
        QCOMPARE(fileBytes(documentPath() + QStringLiteral(".bad")), fullDocument());
        // What now stands at the path is the saved defaults.
        QCOMPARE(load()->settings(), AppSettings());
    }

    // Where the document can be moved but not copied, the load moves it aside at once.
    void unreadableDocumentIsMovedAsideAtLoad()
    {
        QVERIFY(writeFile(documentPath(), fullDocument()));
        // An older .bad already present is replaced by the document moved aside during the load.
        QVERIFY(writeFile(documentPath() + QStringLiteral(".bad"), "older"));
        {
            UnprivilegedScope unprivileged(m_env->root());
            QVERIFY2(unprivileged.problem().isEmpty(), qPrintable(unprivileged.problem()));
            // Only the document is unreadable; the folder stays writable, so the document can be
            // renamed.
            QVERIFY(::chmod(documentPath().toLocal8Bit().constData(), 0) == 0);
            auto manager = load();
            // Moved during the load itself, before any save.
            QVERIFY(!QFile::exists(documentPath()));
            QVERIFY(manager->saveSettings());
            QVERIFY(::chmod((documentPath() + QStringLiteral(".bad")).toLocal8Bit().constData(), 0600) == 0);
        }
        QCOMPARE(fileBytes(documentPath() + QStringLiteral(".bad")), fullDocument());
        QCOMPARE(load()->settings(), AppSettings());
    }

    void savedSettingsRoundTrip()
    {
        auto manager = load();
        QSignalSpy changed(manager.get(), &AppSettingsManager::settingsChanged);
        manager->setSelectedThemeId(QStringLiteral("Deep Ocean"));
        manager->setPlayMode(QStringLiteral("singleLoop"));
        manager->setLastPlayedSongPath(QStringLiteral("/music/é.mp3"));
        manager->setLastPlayedPosition(215.0);
        manager->setVolume(0.3f);
        manager->setVolume(0.3f);
        // Six setter calls give six signals, so the repeated setVolume(0.3f) emits as well.
        QCOMPARE(changed.count(), 6);
        QVERIFY(!QFile::exists(documentPath())); // changes alone write nothing
        QVERIFY(manager->saveSettings());
        const AppSettings saved = manager->settings();
        // A new launch reads back exactly the saved settings, the non-ASCII song path included.
        QCOMPARE(load()->settings(), saved);
    }

    void resetPrintsTheSaveLineThenItsOwn()
    {
        auto manager = load();
        manager->setSelectedThemeId(QStringLiteral("Coffee"));
        manager->setLastPlayedSongPath(QStringLiteral("/a.mp3"));
        QVERIFY(manager->saveSettings());
        QSignalSpy changed(manager.get(), &AppSettingsManager::settingsChanged);
        // resetToDefaults saves before printing its own line, and emits settingsChanged once.
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->resetToDefaults(); }),
                 (QStringList{QStringLiteral("Successfully saved settings"), QStringLiteral("Settings reset to default")}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager->settings(), AppSettings());
        QCOMPARE(load()->settings(), AppSettings());
    }

    void nonFiniteNumberFailsTheSaveAndKeepsTheDocument_data()
    {
        QTest::addColumn<bool>("position");
        QTest::newRow("position") << true;
        QTest::newRow("volume") << false;
    }
    void nonFiniteNumberFailsTheSaveAndKeepsTheDocument()
    {
        QFETCH(bool, position);
        QVERIFY(writeFile(documentPath(), fullDocument()));
        auto manager = load();
        if (position)
            manager->setLastPlayedPosition(std::numeric_limits<double>::infinity());
        else
            manager->setVolume(std::numeric_limits<float>::quiet_NaN());
        // Encoding fails before anything is written, so the document keeps the bytes it was loaded
        // from.
        const QStringList lines = ConsoleCapture::linesOf([&] { QVERIFY(!manager->saveSettings()); });
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Failed to save settings: Unable to encode")), qPrintable(lines.first()));
        QCOMPARE(fileBytes(documentPath()), fullDocument());
    }

    void failedWriteLeavesThePreviousDocumentWhole()
    {
        QVERIFY(writeFile(documentPath(), fullDocument()));
        auto manager = load();
        QStringList lines;
        {
            FileSizeLimit limit(64); // the default document is longer than this
            lines = ConsoleCapture::linesOf([&] { manager->resetToDefaults(); });
        }
        // No success line, "Settings reset to default" included, after a write that failed.
        QVERIFY2(lines.size() == 1, qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("Failed to save settings: ")), qPrintable(lines.at(0)));
        // The defaults stay in memory even though writing them failed.
        QCOMPARE(manager->settings(), AppSettings());
        QCOMPARE(fileBytes(documentPath()), fullDocument());
        // No temporary or .bad file is left beside the document after the failed write.
        QCOMPARE(QDir(m_env->documentsFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("AppSettings.json")});
    }

    void noDocumentsFolderLoadsDefaultsAndFailsToSave()
    {
        // A data folder that cannot be made: its parent is a file.
        const QString blocker = m_env->root() + QStringLiteral("/blocker");
        QVERIFY(writeFile(blocker, "x"));
        // The variable is saved here and put back right after the load and the reset, before any
        // check that could end the case early.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toUtf8());
        QStringList lines;
        auto manager = load(&lines);
        // The failed save is the only line: the reset line is not printed after it.
        QStringList saveLines = ConsoleCapture::linesOf([&] { manager->resetToDefaults(); });
        qputenv("XDG_DATA_HOME", saved);

        QCOMPARE(lines, QStringList{QStringLiteral("Settings file not found, using defaults")});
        QCOMPARE(saveLines, QStringList{QStringLiteral("Failed to save settings: No documents folder is available.")});
        QCOMPARE(manager->settings(), AppSettings());
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
