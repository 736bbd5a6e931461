/*
 * Tests the queue store, which keeps CurrentPlaylist.json holding songPaths and currentIndex. Each
 * test writes or omits the document, builds a PlaylistStateManager through load(), checks the
 * state and the console lines, then saves and reloads. A missing or undecodable document gives
 * PlaylistState::empty(), and an undecodable one is also copied to a .bad sibling. Values are
 * loaded without range checks. Each setter call emits playlistStateChanged, and a save that fails
 * under FileSizeLimit returns false and leaves the previous file.
 */
#include "CoreTestSupport.h"
#include "PlaylistStateManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class QueueStoreTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;

    // The single file the manager loads from and saves to.
    QString documentPath() const { return m_env->documentsFolder() + QStringLiteral("/CurrentPlaylist.json"); }

    // When lines is given, it gets the console lines printed while the manager is built.
    static std::unique_ptr<PlaylistStateManager> load(QStringList *lines = nullptr) { return makeStore<PlaylistStateManager>(lines); }

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    // Runs before every test, so each one starts with no document and no .bad copy.
    void init() { recreateFolder(m_env->documentsFolder()); }

    void missingDocumentGivesTheEmptyState()
    {
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines, QStringList{QStringLiteral("Playlist state file not found, using empty state")});
        // Empty means no paths and index 0, as the next two checks confirm.
        QCOMPARE(manager->playlistState(), PlaylistState::empty());
        QVERIFY(manager->playlistState().songPaths.isEmpty());
        QCOMPARE(manager->playlistState().currentIndex, 0);
        QVERIFY(!QFile::exists(documentPath()));
    }

    void documentLoadsWithItsCount_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("line");
        // The extra "other" key, the duplicate paths and an index past the end in the second row
        // are all accepted as they are.
        QTest::newRow("empty queue") << QByteArray(R"({"songPaths":[],"currentIndex":0})") << QStringList() << qint64(0)
                                     << "Successfully loaded playlist state with 0 songs";
        // Nothing is checked: an index past the end is kept as it is.
        QTest::newRow("index past the end")
            << QByteArray(R"({"currentIndex":7,"songPaths":["/a.mp3","/b.mp3","/a.mp3"],"other":true})")
            << QStringList{u"/a.mp3"_s, u"/b.mp3"_s, u"/a.mp3"_s} << qint64(7) << "Successfully loaded playlist state with 3 songs";
    }
    void documentLoadsWithItsCount()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, paths);
        QFETCH(qint64, index);
        QFETCH(QString, line);
        QVERIFY(writeFile(documentPath(), document));
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines, QStringList{line});
        QCOMPARE(manager->playlistState().songPaths, paths);
        // currentIndex is compared as a 64-bit integer.
        QCOMPARE(manager->playlistState().currentIndex, index);
        // Written back unchanged.
        QVERIFY(ConsoleCapture::linesOf([&] { QVERIFY(manager->savePlaylistState()); }).size() == 1);
        // Saving and reloading gives the same state, duplicates and out-of-range index included.
        QCOMPARE(load()->playlistState(), manager->playlistState());
    }

    void undecodableDocumentGivesTheEmptyState_data()
    {
        QTest::addColumn<QByteArray>("document");
        // Each row fails to decode: a missing key, an index given as text or with a fraction, a
        // non-string path, or truncated JSON.
        QTest::newRow("no currentIndex") << QByteArray(R"({"songPaths":["/a.mp3"]})");
        QTest::newRow("index as text") << QByteArray(R"({"songPaths":["/a.mp3"],"currentIndex":"0"})");
        QTest::newRow("fractional index") << QByteArray(R"({"songPaths":["/a.mp3"],"currentIndex":1.5})");
        QTest::newRow("number among the paths") << QByteArray(R"({"songPaths":["/a.mp3",3],"currentIndex":0})");
        QTest::newRow("truncated") << QByteArray("{\"songPaths\":[\"/a.m");
    }
    void undecodableDocumentGivesTheEmptyState()
    {
        QFETCH(QByteArray, document);
        QVERIFY(writeFile(documentPath(), document));
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Failed to load playlist state: ")), qPrintable(lines.first()));
        QCOMPARE(manager->playlistState(), PlaylistState::empty());
        // The rejected bytes are copied unchanged to the .bad sibling.
        QCOMPARE(fileBytes(documentPath() + QStringLiteral(".bad")), document);
    }

    void savedQueueCountsItsSongs_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << QStringList{u"/one.mp3"_s} << "Successfully saved playlist state with 1 songs";
        QTest::newRow("none") << QStringList() << "Successfully saved playlist state with 0 songs";
    }
    void savedQueueCountsItsSongs()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, line);
        auto manager = load();
        QSignalSpy changed(manager.get(), &PlaylistStateManager::playlistStateChanged);
        // Each setter emits once, even setCurrentIndex(0) on a state whose index is already 0,
        // hence the count of 2.
        manager->setSongPaths(paths);
        manager->setCurrentIndex(0);
        QCOMPARE(changed.count(), 2);
        // The count in the line is the number of paths, with "songs" even for one.
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->savePlaylistState(); }), QStringList{line});
        const QJsonObject written = QJsonDocument::fromJson(fileBytes(documentPath())).object();
        QCOMPARE(written.value(QStringLiteral("songPaths")).toArray().toVariantList().size(), paths.size());
        // The index is written as a JSON number, not as text.
        QVERIFY(written.value(QStringLiteral("currentIndex")).isDouble());
    }

    void failedSaveKeepsThePreviousDocument()
    {
        const QByteArray previous = R"({"songPaths":["/a.mp3"],"currentIndex":0})";
        QVERIFY(writeFile(documentPath(), previous));
        auto manager = load();
        // Twenty long paths make the new document larger than the 256-byte limit below.
        manager->setSongPaths(QStringList(20, QStringLiteral("/music/a rather long path/song.flac")));
        QStringList lines;
        {
            FileSizeLimit limit(256);
            // savePlaylistState reports the failure by returning false, along with one console
            // line.
            lines = ConsoleCapture::linesOf([&] { QVERIFY(!manager->savePlaylistState()); });
        }
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Failed to save playlist state: ")), qPrintable(lines.first()));
        // The earlier document is kept byte for byte.
        QCOMPARE(fileBytes(documentPath()), previous);
        // The unsaved paths stay in memory.
        QCOMPARE(manager->playlistState().songPaths.size(), 20);
    }
};

QTEST_GUILESS_MAIN(QueueStoreTest)
#include "tst_queuestore.moc"
