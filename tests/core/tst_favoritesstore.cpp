/*
 * Tests FavoriteSongsManager against its JSON document in a temporary documents folder. Each test
 * starts from an emptied folder and builds a manager whose constructor loads the document. It then
 * checks both the console lines printed, captured through ConsoleCapture, and the saved array of
 * paths. The cases cover missing, valid, duplicated and undecodable documents, saving on add and
 * remove, requests that change nothing, filtering in list order, and a save that fails under a
 * file-size limit.
 */
#include "CoreTestSupport.h"
#include "FavoriteSongsManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The two fields the store reads of a library song.
struct SongRecord
{
    QString title;
    QString filePath;
    // Defaulted equality lets QCOMPARE compare the lists of records that getFavoriteSongs returns.
    friend bool operator==(const SongRecord &, const SongRecord &) = default;
};
} // namespace

class FavoritesStoreTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;

    QString documentPath() const { return m_env->documentsFolder() + QStringLiteral("/FavoriteSongs.json"); }

    // Goes through makeStore so the console lines of the load can be captured; pass null to
    // discard them.
    static std::unique_ptr<FavoriteSongsManager> load(QStringList *lines = nullptr) { return makeStore<FavoriteSongsManager>(lines); }

    // Sorting keeps comparisons independent of the order the store writes paths in; a missing or
    // non-array document yields an empty list.
    QStringList savedPaths() const
    {
        QStringList paths;
        for (const QJsonValue &value : QJsonDocument::fromJson(fileBytes(documentPath())).array())
            paths.append(value.toString());
        paths.sort();
        return paths;
    }

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    // Runs before each test, so no document survives from the previous one.
    void init() { recreateFolder(m_env->documentsFolder()); }

    void missingDocumentGivesAnEmptySet()
    {
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines, QStringList{QStringLiteral("喜欢歌曲文件不存在，创建空列表")});
        QVERIFY(manager->favoriteSongs().isEmpty());
        // Loading alone must not create the document.
        QVERIFY(!QFile::exists(documentPath()));
    }

    void documentLoads_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty array") << QByteArray("[]") << QStringList() << "成功加载 0 首喜欢的歌曲";
        // Duplicates collapse: two equal entries give one path and a count of 1.
        QTest::newRow("a path listed twice") << QByteArray(R"(["/m/a.mp3","/m/a.mp3"])") << QStringList{u"/m/a.mp3"_s}
                                             << "成功加载 1 首喜欢的歌曲";
        // The same path in precomposed and decomposed spelling.
        QTest::newRow("equivalent spellings") << QByteArray("[\"/m/caf\xC3\xA9.mp3\",\"/m/cafe\xCC\x81.mp3\"]")
                                              << QStringList{QStringLiteral("/m/café.mp3")} << "成功加载 1 首喜欢的歌曲";
    }
    void documentLoads()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, paths);
        QFETCH(QString, line);
        QVERIFY(writeFile(documentPath(), document));
        QStringList lines;
        auto manager = load(&lines);
        QCOMPARE(lines, QStringList{line});
        QCOMPARE(manager->favoriteSongs(), paths);
    }

    void undecodableDocumentEmptiesTheSet_data()
    {
        QTest::addColumn<QByteArray>("document");
        // Each row fails decoding in a different way: a non-array top level, a non-string element,
        // and truncated JSON.
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("number in the array") << QByteArray(R"(["/m/a.mp3",1])");
        QTest::newRow("not JSON") << QByteArray("[\"/m/a.mp3\"");
    }
    void undecodableDocumentEmptiesTheSet()
    {
        QFETCH(QByteArray, document);
        QVERIFY(writeFile(documentPath(), document));
        QStringList lines;
        auto manager = load(&lines);
        // Exactly one line is expected, beginning with the failure prefix; the rest carries the
        // error text, which varies by row.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("加载喜欢歌曲失败: ")), qPrintable(lines.first()));
        QVERIFY(manager->favoriteSongs().isEmpty());
        // A later add must not destroy what the user had.
        ConsoleCapture::linesOf([&] { manager->addToFavorites(SongRecord{QStringLiteral("B"), QStringLiteral("/m/b.mp3")}); });
        // The undecodable bytes are kept unchanged beside the document under a .bad suffix, and
        // the new document holds only the added path.
        QCOMPARE(fileBytes(documentPath() + QStringLiteral(".bad")), document);
        QCOMPARE(savedPaths(), QStringList{QStringLiteral("/m/b.mp3")});
    }

    void addAndRemoveSaveAtOnce()
    {
        auto manager = load();
        QSignalSpy changed(manager.get(), &FavoriteSongsManager::favoriteSongsChanged);
        const SongRecord song{QStringLiteral("Song A"), QStringLiteral("/m/a.mp3")};

        // The save line is printed before the add line, so addToFavorites saves before it reports.
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->addToFavorites(song); }),
                 (QStringList{QStringLiteral("成功保存 1 首喜欢的歌曲"),
                              QStringLiteral("添加到喜欢列表: Song A - 路径: /m/a.mp3")}));
        QVERIFY(manager->isFavorite(song.filePath));
        QCOMPARE(savedPaths(), QStringList{song.filePath});

        QCOMPARE(ConsoleCapture::linesOf([&] { manager->removeFromFavorites(song); }),
                 (QStringList{QStringLiteral("成功保存 0 首喜欢的歌曲"),
                              QStringLiteral("从喜欢列表移除: Song A - 路径: /m/a.mp3")}));
        QVERIFY(!manager->isFavorite(song.filePath));
        QCOMPARE(savedPaths(), QStringList());
        // One change signal is expected for each add or remove that had an effect.
        QCOMPARE(changed.count(), 2);
    }

    void requestsThatChangeNothingWriteNothing()
    {
        auto manager = load();
        ConsoleCapture::linesOf([&] { manager->addToFavorites(SongRecord{QStringLiteral("First"), QStringLiteral("/m/a.mp3")}); });
        const QByteArray saved = fileBytes(documentPath());
        // With the file removed, any later save would show as the file reappearing.
        QVERIFY(QFile::remove(documentPath()));
        QSignalSpy changed(manager.get(), &FavoriteSongsManager::favoriteSongsChanged);

        // Another record with the same path is the same favourite.
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->addToFavorites(SongRecord{QStringLiteral("Second"), QStringLiteral("/m/a.mp3")}); }),
                 QStringList{QStringLiteral("歌曲已在喜欢列表中: Second")});
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->removeFromFavorites(SongRecord{QStringLiteral("Other"), QStringLiteral("/m/o.mp3")}); }),
                 QStringList{QStringLiteral("歌曲不在喜欢列表中: Other")});
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QFile::exists(documentPath()));
        QCOMPARE(manager->favoriteSongs().size(), 1);
        QVERIFY(!saved.isEmpty());
    }

    void favouritesOfAListKeepItsOrder()
    {
        auto manager = load();
        const SongRecord a{QStringLiteral("A"), QStringLiteral("/m/a.mp3")};
        const SongRecord b{QStringLiteral("B"), QStringLiteral("/m/b.mp3")};
        const SongRecord c{QStringLiteral("C"), QStringLiteral("/m/c.mp3")};
        // With nothing favourited, the filter yields nothing, even when songs repeat.
        QCOMPARE(manager->getFavoriteSongs(QList<SongRecord>{a, b, a}), QList<SongRecord>());
        ConsoleCapture::linesOf([&] {
            manager->addToFavorites(b);
            manager->addToFavorites(a);
        });
        // The result follows the input list's order, not the order of adding, and keeps repeats:
        // a, b, c, a with a and b favourited gives a, b, a.
        QCOMPARE(manager->getFavoriteSongs(QList<SongRecord>{a, b, c, a}), (QList<SongRecord>{a, b, a}));
        QCOMPARE(manager->getFavoriteSongs(QList<SongRecord>{b, a}), (QList<SongRecord>{b, a}));
        QCOMPARE(manager->getFavoriteSongs(QList<SongRecord>()), QList<SongRecord>());
    }

    void failedSaveKeepsTheChangeInMemory()
    {
        auto manager = load();
        ConsoleCapture::linesOf([&] {
            for (int i = 0; i < 10; ++i)
                manager->addToFavorites(SongRecord{QStringLiteral("A"), QStringLiteral("/music/some folder/song %1.mp3").arg(i)});
        });
        const QByteArray previous = fileBytes(documentPath());
        // Ten long paths make the document larger than 300 bytes, so the next save cannot fit
        // under a 250-byte limit.
        QVERIFY(previous.size() > 300);
        const SongRecord song{QStringLiteral("S"), QStringLiteral("/m/s.mp3")};
        // The limit is scoped to this one add, so later writes, the next save included, are not
        // limited.
        QStringList lines;
        {
            FileSizeLimit limit(250); // below the document, above the console lines
            lines = ConsoleCapture::linesOf([&] { manager->addToFavorites(song); });
        }
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("保存喜欢歌曲失败: ")), qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1), QStringLiteral("添加到喜欢列表: S - 路径: /m/s.mp3"));
        QVERIFY(manager->isFavorite(song.filePath));
        // The failed save left the previous document intact.
        QCOMPARE(fileBytes(documentPath()), previous);
        // The next successful save writes it.
        ConsoleCapture::linesOf([&] { manager->addToFavorites(SongRecord{QStringLiteral("B"), QStringLiteral("/m/b.mp3")}); });
        // The ten earlier songs, S kept in memory, and B make 12.
        QCOMPARE(savedPaths().size(), 12);
    }
};

QTEST_GUILESS_MAIN(FavoritesStoreTest)
#include "tst_favoritesstore.moc"
