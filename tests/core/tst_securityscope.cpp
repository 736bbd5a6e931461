#include "CoreTestSupport.h"
#include "FolderBookmark.h"
#include "SecurityScopeManager.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class SecurityScopeTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;

    QString folder(const QString &name) const { return m_env->root() + QStringLiteral("/music/") + name; }
    QUrl makeFolder(const QString &name) const
    {
        QDir().mkpath(folder(name));
        return QUrl::fromLocalFile(folder(name));
    }
    static bool keysStored()
    {
        return UserDefaults::contains(SecurityScopeManager::bookmarkKey)
               && UserDefaults::contains(SecurityScopeManager::folderPathKey);
    }
    static bool noKeysStored()
    {
        return !UserDefaults::contains(SecurityScopeManager::bookmarkKey)
               && !UserDefaults::contains(SecurityScopeManager::folderPathKey);
    }
    // Chooses the folder and lets the event loop publish it.
    static void choose(SecurityScopeManager &manager, const QUrl &url)
    {
        QSignalSpy published(&manager, &SecurityScopeManager::musicFolderURLChanged);
        QVERIFY(manager.setMusicFolder(url));
        QVERIFY(published.wait());
    }

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    void init()
    {
        UserDefaults::clearDomain();
        QDir(m_env->root() + QStringLiteral("/music")).removeRecursively();
    }

    void firstLaunchRestoresNothingAndPrintsNothing()
    {
        QStringList lines;
        const auto manager = makeStore<SecurityScopeManager>(&lines);
        QVERIFY(lines.isEmpty());
        QVERIFY(manager->musicFolderURL().isEmpty());
        QVERIFY(manager->accessedURLs().isEmpty());
    }

    void choiceIsPublishedLaterAndRestoredAtTheNextLaunch()
    {
        const QUrl music = makeFolder(QStringLiteral("Music"));
        {
            SecurityScopeManager manager;
            QSignalSpy published(&manager, &SecurityScopeManager::musicFolderURLChanged);
            bool ok = false;
            const QStringList lines = ConsoleCapture::linesOf([&] { ok = manager.setMusicFolder(music); });
            QVERIFY(ok);
            QCOMPARE(lines, QStringList{QStringLiteral("[Security] Music folder set and accessed: ") + music.toLocalFile()});
            // Published from the event loop, after the call has returned.
            QVERIFY(manager.musicFolderURL().isEmpty());
            QVERIFY(published.wait());
            QCOMPARE(manager.musicFolderURL(), music);
            QCOMPARE(UserDefaults::value(SecurityScopeManager::folderPathKey).toString(), music.toLocalFile());
            QVERIFY(manager.accessedURLs().contains(music));
        }
        QStringList lines;
        const auto next = makeStore<SecurityScopeManager>(&lines);
        QCOMPARE(lines, QStringList{QStringLiteral("[Security] Restored access to: ") + music.toLocalFile()});
        QCOMPARE(next->musicFolderURL(), music);
        QVERIFY(next->accessedURLs().contains(music));
        QVERIFY(keysStored());
    }

    void failedRestore_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("expected"); // "%1" stands for the folder's path
        QTest::addColumn<bool>("keysKept");

        const QString keeping = QStringLiteral("[Security] Keeping bookmark - the folder will be tried again at the next launch");
        QTest::newRow("unreadable bookmark") << "corrupt"
                                             << QStringList{QStringLiteral("[Security] Error resolving bookmark: "
                                                                           "The bookmark data isn't in the correct format.")}
                                             << false;
        QTest::newRow("folder replaced") << "replaced"
                                         << QStringList{QStringLiteral("[Security] Bookmark is stale, clearing settings")}
                                         << false;
        // Absent at launch (a drive not mounted, a share down): the choice waits for the next launch.
        QTest::newRow("folder deleted")
            << "deleted" << QStringList{QStringLiteral("[Security] Music folder path no longer exists: %1"), keeping}
            << true;
        QTest::newRow("folder away, then back")
            << "away" << QStringList{QStringLiteral("[Security] Music folder path no longer exists: %1"), keeping}
            << true;
        QTest::newRow("no longer a folder")
            << "file"
            << QStringList{QStringLiteral("[Security] Failed to restore access to: %1"),
                           QStringLiteral("[Security] Clearing bookmark - permission denied")}
            << false;
    }
    void failedRestore()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, expected);
        QFETCH(bool, keysKept);
        const QUrl music = makeFolder(QStringLiteral("Music"));
        const QString path = music.toLocalFile();
        const QString away = folder(QStringLiteral("Music-away"));
        {
            SecurityScopeManager manager;
            choose(manager, music);
        }
        const QVariant bookmark = UserDefaults::value(SecurityScopeManager::bookmarkKey);
        if (damage == QLatin1String("corrupt")) {
            UserDefaults::setValue(SecurityScopeManager::bookmarkKey, QByteArray("not a bookmark"));
        } else if (damage == QLatin1String("replaced")) {
            // The old folder still exists elsewhere, so the new one cannot reuse its inode.
            QVERIFY(QDir().rename(path, folder(QStringLiteral("Music-old"))));
            QVERIFY(QDir().mkpath(path));
        } else if (damage == QLatin1String("deleted")) {
            QVERIFY(QDir(path).removeRecursively());
        } else if (damage == QLatin1String("away")) {
            QVERIFY(QDir().rename(path, away));
        } else if (damage == QLatin1String("file")) {
            // A file at the bookmarked location: it exists, but access cannot start.
            QVERIFY(QDir(path).removeRecursively());
            QString error;
            QVERIFY(writeFile(path, "x"));
            const auto fileBookmark = FolderBookmark::create(path, &error);
            QVERIFY(fileBookmark);
            UserDefaults::setValue(SecurityScopeManager::bookmarkKey, *fileBookmark);
        }

        for (QString &line : expected)
            line = line.arg(path);
        QStringList lines;
        const auto manager = makeStore<SecurityScopeManager>(&lines);
        QCOMPARE(lines, expected);
        QVERIFY(manager->musicFolderURL().isEmpty());
        QVERIFY(manager->accessedURLs().isEmpty());
        if (!keysKept) {
            QVERIFY(noKeysStored());
            return;
        }
        QCOMPARE(UserDefaults::value(SecurityScopeManager::bookmarkKey), bookmark);
        QCOMPARE(UserDefaults::value(SecurityScopeManager::folderPathKey).toString(), path);
        if (damage != QLatin1String("away"))
            return;
        // Back at the next launch: restored as if it had never been away.
        QVERIFY(QDir().rename(away, path));
        const auto next = makeStore<SecurityScopeManager>(&lines);
        QCOMPARE(lines, QStringList{QStringLiteral("[Security] Restored access to: ") + path});
        QCOMPARE(next->musicFolderURL(), music);
        QVERIFY(keysStored());
    }

    void halfStoredFolderIsLeftAlone_data()
    {
        QTest::addColumn<QString>("keptKey");
        QTest::newRow("bookmark without path") << SecurityScopeManager::bookmarkKey;
        QTest::newRow("path without bookmark") << SecurityScopeManager::folderPathKey;
    }
    void halfStoredFolderIsLeftAlone()
    {
        QFETCH(QString, keptKey);
        const QUrl music = makeFolder(QStringLiteral("Music"));
        {
            SecurityScopeManager manager;
            choose(manager, music);
        }
        const QString droppedKey = keptKey == SecurityScopeManager::bookmarkKey ? SecurityScopeManager::folderPathKey
                                                                                  : SecurityScopeManager::bookmarkKey;
        UserDefaults::remove(droppedKey);
        QStringList lines;
        const auto manager = makeStore<SecurityScopeManager>(&lines);
        QVERIFY(lines.isEmpty());
        QVERIFY(manager->musicFolderURL().isEmpty());
        QVERIFY(UserDefaults::contains(keptKey));
    }

    void choosingAnotherFolderStopsThePreviousOne()
    {
        const QUrl first = makeFolder(QStringLiteral("A"));
        const QUrl second = makeFolder(QStringLiteral("B"));
        SecurityScopeManager manager;
        choose(manager, first);
        QStringList lines = ConsoleCapture::linesOf([&] { QVERIFY(manager.setMusicFolder(second)); });
        QCOMPARE(lines, (QStringList{QStringLiteral("[Security] Stopped accessing: ") + first.toLocalFile(),
                                     QStringLiteral("[Security] Music folder set and accessed: ") + second.toLocalFile()}));
        QTRY_COMPARE(manager.musicFolderURL(), second);
        QCOMPARE(manager.accessedURLs(), QSet<QUrl>{second});
        QCOMPARE(UserDefaults::value(SecurityScopeManager::folderPathKey).toString(), second.toLocalFile());
    }

    void choosingThePublishedFolderAgainKeepsItsAccess()
    {
        const QUrl music = makeFolder(QStringLiteral("Music"));
        SecurityScopeManager manager;
        choose(manager, music);
        UserDefaults::remove(SecurityScopeManager::folderPathKey);
        QSignalSpy published(&manager, &SecurityScopeManager::musicFolderURLChanged);
        const QStringList lines = ConsoleCapture::linesOf([&] { QVERIFY(manager.setMusicFolder(music)); });
        QCOMPARE(lines, QStringList{QStringLiteral("[Security] Music folder set and accessed: ") + music.toLocalFile()});
        QVERIFY(published.wait());
        QCOMPARE(manager.musicFolderURL(), music);
        QCOMPARE(manager.accessedURLs(), QSet<QUrl>{music});
        QVERIFY(keysStored());
    }

    void refusedChoiceKeepsThePreviousFolder()
    {
        const QUrl music = makeFolder(QStringLiteral("Music"));
        SecurityScopeManager manager;
        choose(manager, music);
        const QVariant bookmark = UserDefaults::value(SecurityScopeManager::bookmarkKey);

        const QUrl missing = QUrl::fromLocalFile(folder(QStringLiteral("Missing")));
        SecurityScopeError error;
        bool ok = true;
        const QStringList lines = ConsoleCapture::linesOf([&] { ok = manager.setMusicFolder(missing, &error); });
        QVERIFY(!ok);
        QVERIFY(lines.isEmpty());
        QCOMPARE(error.domain, QStringLiteral("SecurityScopeManager"));
        QCOMPARE(error.code, 1);
        QCOMPARE(error.localizedDescription, QStringLiteral("Failed to access security scoped resource"));
        QCOMPARE(manager.musicFolderURL(), music);
        QCOMPARE(manager.accessedURLs(), QSet<QUrl>{music});
        QCOMPARE(UserDefaults::value(SecurityScopeManager::bookmarkKey), bookmark);
        QCOMPARE(UserDefaults::value(SecurityScopeManager::folderPathKey).toString(), music.toLocalFile());
    }

    void hasAccess_data()
    {
        QTest::addColumn<QString>("file"); // relative to the music root
        QTest::addColumn<bool>("published");
        QTest::addColumn<bool>("expected");
        // Inside the published folder needs no file-system test, so files need not exist there.
        QTest::newRow("inside") << "A/x.mp3" << true << true;
        QTest::newRow("deep inside") << "A/sub/x.mp3" << true << true;
        QTest::newRow("the folder itself") << "A" << true << true;
        QTest::newRow("sibling sharing the prefix") << "AB/x.mp3" << true << false;
        QTest::newRow("other readable file") << "other.mp3" << true << true;
        QTest::newRow("other missing file") << "gone.mp3" << true << false;
        QTest::newRow("no folder: readable") << "other.mp3" << false << true;
        QTest::newRow("no folder: missing") << "A/x.mp3" << false << false;
    }
    void hasAccess()
    {
        QFETCH(QString, file);
        QFETCH(bool, published);
        QFETCH(bool, expected);
        const QUrl folderA = makeFolder(QStringLiteral("A"));
        makeFolder(QStringLiteral("AB"));
        QVERIFY(writeFile(folder(QStringLiteral("other.mp3")), "x"));
        SecurityScopeManager manager;
        if (published)
            choose(manager, folderA);
        QCOMPARE(manager.hasAccess(QUrl::fromLocalFile(folder(file))), expected);
    }

    void startedAccessIsRememberedUntilStopped()
    {
        const QUrl music = makeFolder(QStringLiteral("Music"));
        SecurityScopeManager manager;
        QVERIFY(manager.startAccessing(music));
        // Already started: answered from the set, without asking the file system again.
        QVERIFY(QDir(music.toLocalFile()).removeRecursively());
        QVERIFY(manager.startAccessing(music));

        const QUrl never = QUrl::fromLocalFile(folder(QStringLiteral("Never")));
        QVERIFY(ConsoleCapture::linesOf([&] { manager.stopAccessing(never); }).isEmpty());
        QCOMPARE(ConsoleCapture::linesOf([&] { manager.stopAccessing(music); }),
                 QStringList{QStringLiteral("[Security] Stopped accessing: ") + music.toLocalFile()});
        QVERIFY(!manager.startAccessing(music));
        QVERIFY(manager.accessedURLs().isEmpty());
    }

    void stopAccessingAllEmptiesTheSetQuietly()
    {
        SecurityScopeManager manager;
        QVERIFY(manager.startAccessing(makeFolder(QStringLiteral("A"))));
        QVERIFY(manager.startAccessing(makeFolder(QStringLiteral("B"))));
        QVERIFY(ConsoleCapture::linesOf([&] { manager.stopAccessingAll(); }).isEmpty());
        QVERIFY(manager.accessedURLs().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SecurityScopeTest)
#include "tst_securityscope.moc"
