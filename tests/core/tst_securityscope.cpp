/*
 * Checks how SecurityScopeManager chooses, stores and restores the music folder. A choice made
 * with setMusicFolder prints its line during the call, is published through musicFolderURLChanged
 * only later from the event loop, and is stored as a bookmark plus a path in UserDefaults. A
 * manager built afterwards over the same defaults restores the choice while it is built. init
 * clears the defaults domain and the music folder, so each case starts as a first launch, and a
 * launch ends when its manager is destroyed, mostly by closing a block. The restore cases change
 * the folder or the stored bookmark between two launches, then compare the printed lines, the
 * published URL, the accessed set and the stored keys.
 */
#include "CoreTestSupport.h"
#include "FolderBookmark.h"
#include "SecurityScopeManager.h"
#include "TestEnvironment.h"
#include "UnprivilegedScope.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>
#include <sys/stat.h>

class SecurityScopeTest : public QObject
{
    Q_OBJECT

private:
    // Made once for the whole run in initTestCase; its root holds every music folder and
    // bookmarked path used below.
    std::unique_ptr<TestEnvironment> m_env;

    // Every folder lives under root/music, which init removes; an empty name gives the music
    // folder itself, which holdsNothing uses to make the parent.
    QString folder(const QString &name) const { return m_env->root() + QStringLiteral("/music/") + name; }
    // Makes the folder with any missing parents and returns it as a local-file URL, the form that
    // setMusicFolder, startAccessing and hasAccess take.
    QUrl makeFolder(const QString &name) const
    {
        QDir().mkpath(folder(name));
        return QUrl::fromLocalFile(folder(name));
    }
    // A choice counts as stored only when the bookmark and the path are both present; noKeysStored
    // wants neither, so a half-stored state passes neither check.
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
        // The spy must exist before setMusicFolder because the change is emitted afterwards from
        // the event loop; wait() spins the loop until it arrives or times out.
        QSignalSpy published(&manager, &SecurityScopeManager::musicFolderURLChanged);
        QVERIFY(manager.setMusicFolder(url));
        QVERIFY(published.wait());
    }

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    // Makes each case a first launch: no stored keys, and no folders left by the case before.
    void init()
    {
        UserDefaults::clearDomain();
        QDir(m_env->root() + QStringLiteral("/music")).removeRecursively();
    }

    void firstLaunchRestoresNothingAndPrintsNothing()
    {
        QStringList lines;
        // makeStore fills lines with what the manager printed while it was built, and that is when
        // restoring happens.
        const auto manager = makeStore<SecurityScopeManager>(&lines);
        QVERIFY(lines.isEmpty());
        QVERIFY(manager->musicFolderURL().isEmpty());
        QVERIFY(manager->accessedURLs().isEmpty());
    }

    void choiceIsPublishedLaterAndRestoredAtTheNextLaunch()
    {
        const QUrl music = makeFolder(QStringLiteral("Music"));
        {
            // Scoped to this block, so the manager is destroyed, ending the first launch, before
            // the second one is built below.
            SecurityScopeManager manager;
            QSignalSpy published(&manager, &SecurityScopeManager::musicFolderURLChanged);
            bool ok = false;
            // The set line is printed during the call itself, while nothing has been published
            // yet.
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
        // A second manager over the same defaults restores while it is built, so the URL is there
        // at once, with no wait on the event loop.
        const auto next = makeStore<SecurityScopeManager>(&lines);
        QCOMPARE(lines, QStringList{QStringLiteral("[Security] Restored access to: ") + music.toLocalFile()});
        QCOMPARE(next->musicFolderURL(), music);
        QVERIFY(next->accessedURLs().contains(music));
        QVERIFY(keysStored());
    }

    // What the next launch does with the chosen folder "Music" after a change between launches.
    void restoreAtLaunch_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected"); // "%1" stands for the folder's path
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("keysKept");
        QTest::addColumn<bool>("renewed"); // the stored bookmark made again with today's numbers

        // Expected lines per outcome: a missing or empty folder keeps both keys for the next
        // launch, while a denied start clears them.
        const QString restoredLine = QStringLiteral("[Security] Restored access to: %1");
        const QString keeping = QStringLiteral("[Security] Keeping bookmark - the folder will be tried again at the next launch");
        const QStringList standsEmpty{QStringLiteral("[Security] Music folder stands empty, its drive may not be mounted: %1"),
                                      keeping};
        const QStringList missing{QStringLiteral("[Security] Music folder path no longer exists: %1"), keeping};
        const QStringList denied{QStringLiteral("[Security] Failed to restore access to: %1"),
                                 QStringLiteral("[Security] Clearing bookmark - permission denied")};

        // Columns after the lines are restored, keysKept and renewed; only the device and inode
        // rows expect the manager to rewrite the stored bookmark.
        QTest::newRow("nothing changed") << "none" << QStringList{restoredLine} << true << true << false;
        // A drive mounted again: another loop or USB device, or the fresh inodes of exFAT and FAT.
        QTest::newRow("device number changed") << "device" << QStringList{restoredLine} << true << true << true;
        QTest::newRow("inode changed") << "inode" << QStringList{restoredLine} << true << true << true;
        // Emptied by the user: the same folder, scanned and shown empty.
        QTest::newRow("emptied in place") << "emptied" << QStringList{restoredLine} << true << true << false;
        // A mount point standing empty while its drive is out: away, then back.
        QTest::newRow("empty stand-in, then the folder back") << "stand-in" << standsEmpty << false << true << false;
        QTest::newRow("empty stand-in, then the drive back under new numbers")
            << "stand-in, remounted" << standsEmpty << false << true << false;
        // Absent at launch (a drive not mounted, a share down): the choice waits for the next launch.
        QTest::newRow("folder deleted") << "deleted" << missing << false << true << false;
        QTest::newRow("folder away, then back") << "away" << missing << false << true << false;
        // Bytes that are not a bookmark fail to resolve; both keys are cleared and the error line
        // is the only line printed.
        QTest::newRow("unreadable bookmark")
            << "corrupt"
            << QStringList{QStringLiteral("[Security] Error resolving bookmark: The bookmark data isn't in the correct format.")}
            << false << false << false;
        QTest::newRow("access denied: not a folder") << "file" << denied << false << false << false;
        // The path now holds an empty regular file, while the real folder sits under Music-away.
        QTest::newRow("replaced by a file") << "replaced by file" << denied << false << false << false;
    }
    void restoreAtLaunch()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        QFETCH(bool, restored);
        QFETCH(bool, keysKept);
        QFETCH(bool, renewed);
        // Every row starts from a folder holding one song, chosen in a first launch, so a bookmark
        // and a path are stored before the change is made.
        const QUrl music = makeFolder(QStringLiteral("Music"));
        const QString path = music.toLocalFile();
        const QString song = path + QStringLiteral("/song.mp3");
        const QString away = folder(QStringLiteral("Music-away"));
        QVERIFY(writeFile(song, "x"));
        {
            SecurityScopeManager manager;
            choose(manager, music);
        }
        // Kept to compare with what is stored after the next launch; the device row swaps in its
        // edited copy, so renewed there means the manager rewrote it once more.
        QVariant bookmark = UserDefaults::value(SecurityScopeManager::bookmarkKey);
        if (change == QLatin1String("corrupt")) {
            UserDefaults::setValue(SecurityScopeManager::bookmarkKey, QByteArray("not a bookmark"));
        } else if (change == QLatin1String("device")) {
            QJsonObject object = QJsonDocument::fromJson(bookmark.toByteArray()).object();
            // The bookmark is compact JSON; raising its device number by one, for example a stored
            // 2049 becoming 2050, reads as the same folder met on another device.
            object.insert(QStringLiteral("device"), object.value(QStringLiteral("device")).toInteger() + 1);
            bookmark = QJsonDocument(object).toJson(QJsonDocument::Compact);
            UserDefaults::setValue(SecurityScopeManager::bookmarkKey, bookmark);
        } else if (change == QLatin1String("inode")) {
            // The old folder still exists elsewhere, so the new one cannot take its inode.
            QVERIFY(QDir().rename(path, away));
            // The new folder at the old path gets a fresh inode and a copy of the song, so it does
            // not stand empty.
            QVERIFY(QDir().mkpath(path));
            QVERIFY(QFile::copy(away + QStringLiteral("/song.mp3"), song));
        } else if (change == QLatin1String("emptied")) {
            QVERIFY(QFile::remove(song));
        } else if (change.startsWith(QLatin1String("stand-in")) || change == QLatin1String("away")) {
            QVERIFY(QDir().rename(path, away));
            if (change != QLatin1String("away"))
                QVERIFY(QDir().mkpath(path));
        } else if (change == QLatin1String("deleted")) {
            QVERIFY(QDir(path).removeRecursively());
        } else if (change == QLatin1String("file")) {
            // A file at the bookmarked location, bookmarked as it is: it exists, but access cannot start.
            QVERIFY(QDir(path).removeRecursively());
            QString error;
            QVERIFY(writeFile(path, "x"));
            const auto fileBookmark = FolderBookmark::create(path, &error);
            QVERIFY(fileBookmark);
            UserDefaults::setValue(SecurityScopeManager::bookmarkKey, *fileBookmark);
        } else if (change == QLatin1String("replaced by file")) {
            QVERIFY(QDir().rename(path, away));
            QVERIFY(writeFile(path, ""));
        }

        // Puts the folder's path into the expected lines, so the missing row's first line ends
        // with the path of music/Music.
        expected.replaceInStrings(QStringLiteral("%1"), path);
        QStringList lines;
        // The second launch: restoring runs while makeStore builds the manager.
        auto manager = makeStore<SecurityScopeManager>(&lines);
        QCOMPARE(lines, expected);
        QCOMPARE(manager->musicFolderURL(), restored ? music : QUrl());
        // A failed restore starts access to nothing, besides publishing nothing.
        QCOMPARE(manager->accessedURLs(), restored ? QSet<QUrl>{music} : QSet<QUrl>{});
        // With both keys cleared there is no stored bookmark to compare, so the case ends here.
        if (!keysKept) {
            QVERIFY(noKeysStored());
            return;
        }
        QCOMPARE(UserDefaults::value(SecurityScopeManager::folderPathKey).toString(), path);
        const QByteArray stored = UserDefaults::value(SecurityScopeManager::bookmarkKey).toByteArray();
        // renewed is true only for the device and inode rows; every other row must leave the
        // stored bytes exactly as they were before this launch.
        QCOMPARE(stored != bookmark.toByteArray(), renewed);
        if (restored) {
            // Whatever the folder's numbers were, the next launch finds the bookmark current.
            const auto resolved = FolderBookmark::resolve(stored, nullptr);
            QVERIFY(resolved);
            QVERIFY(!resolved->stale);
        }

        // The folder back at its path before the next launch: restored as if it had never gone.
        if (change == QLatin1String("stand-in") || change == QLatin1String("away")) {
            QVERIFY(change == QLatin1String("away") || QDir().rmdir(path));
            QVERIFY(QDir().rename(away, path));
        } else if (change == QLatin1String("stand-in, remounted")) {
            QVERIFY(QFile::copy(away + QStringLiteral("/song.mp3"), song));
        } else {
            return;
        }
        // Ends the second launch before a third manager is built over the same defaults.
        manager.reset();
        const auto next = makeStore<SecurityScopeManager>(&lines);
        // Rows that kept the bookmark without restoring it now print only the restored line.
        QCOMPARE(lines, QStringList{QStringLiteral("[Security] Restored access to: ") + path});
        QCOMPARE(next->musicFolderURL(), music);
        QVERIFY(keysStored());
    }

    // Only a folder seen to hold nothing stands for a drive that is out; one that cannot be listed
    // may hold anything.
    void holdsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty folder") << "empty" << true;
        QTest::newRow("only a hidden file") << "hidden" << false;
        QTest::newRow("only an empty folder") << "subfolder" << false;
        QTest::newRow("unreadable folder") << "unreadable" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("a pipe") << "pipe" << false;
        QTest::newRow("nothing there") << "missing" << false;
    }
    void holdsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, empty);
        const QString path = folder(QStringLiteral("place"));
        // Makes the music folder, the parent of path, for every row, including the rows that make
        // no folder at path.
        QVERIFY(QDir().mkpath(folder(QString())));
        // Only the folder rows make path a directory; the file and pipe rows put something else
        // there, and the missing row leaves it absent.
        if (kind != QLatin1String("file") && kind != QLatin1String("pipe") && kind != QLatin1String("missing"))
            QVERIFY(QDir().mkpath(path));
        if (kind == QLatin1String("hidden"))
            QVERIFY(writeFile(path + QStringLiteral("/.Trash-1000"), ""));
        if (kind == QLatin1String("subfolder"))
            QVERIFY(QDir().mkpath(path + QStringLiteral("/Music")));
        if (kind == QLatin1String("file"))
            QVERIFY(writeFile(path, ""));
        if (kind == QLatin1String("pipe")) // nothing opens it to wait for a writer
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Permissions do not bind root: the unreadable folder is met as an ordinary user.
        std::optional<UnprivilegedScope> unprivileged;
        if (kind == QLatin1String("unreadable")) {
            unprivileged.emplace(m_env->root());
            QVERIFY2(unprivileged->problem().isEmpty(), qPrintable(unprivileged->problem()));
            // 0300 keeps write and search but takes away read, so the folder cannot be listed and
            // holdsNothing must answer false.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0300), 0);
        }
        QCOMPARE(FolderBookmark::holdsNothing(path), empty);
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
        // Removes whichever key the row does not keep, leaving the other exactly as the first
        // launch stored it.
        const QString droppedKey = keptKey == SecurityScopeManager::bookmarkKey ? SecurityScopeManager::folderPathKey
                                                                                  : SecurityScopeManager::bookmarkKey;
        UserDefaults::remove(droppedKey);
        QStringList lines;
        const auto manager = makeStore<SecurityScopeManager>(&lines);
        // With a single key the launch prints nothing, publishes nothing and leaves that key in
        // place.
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
        // Choosing B stops A first: A's stop line comes before B's set line.
        QStringList lines = ConsoleCapture::linesOf([&] { QVERIFY(manager.setMusicFolder(second)); });
        QCOMPARE(lines, (QStringList{QStringLiteral("[Security] Stopped accessing: ") + first.toLocalFile(),
                                     QStringLiteral("[Security] Music folder set and accessed: ") + second.toLocalFile()}));
        // The new URL arrives from the event loop, so the comparison is retried until it is
        // published.
        QTRY_COMPARE(manager.musicFolderURL(), second);
        QCOMPARE(manager.accessedURLs(), QSet<QUrl>{second});
        QCOMPARE(UserDefaults::value(SecurityScopeManager::folderPathKey).toString(), second.toLocalFile());
    }

    void choosingThePublishedFolderAgainKeepsItsAccess()
    {
        const QUrl music = makeFolder(QStringLiteral("Music"));
        SecurityScopeManager manager;
        choose(manager, music);
        // Dropping the path key makes the second choice observable, since it must be stored again.
        UserDefaults::remove(SecurityScopeManager::folderPathKey);
        QSignalSpy published(&manager, &SecurityScopeManager::musicFolderURLChanged);
        const QStringList lines = ConsoleCapture::linesOf([&] { QVERIFY(manager.setMusicFolder(music)); });
        // No stop line: access to the same folder is neither stopped nor started twice, and the
        // set keeps one URL.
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
        // A folder that does not exist is refused without printing anything, and the error comes
        // back through the out parameter.
        const QStringList lines = ConsoleCapture::linesOf([&] { ok = manager.setMusicFolder(missing, &error); });
        QVERIFY(!ok);
        QVERIFY(lines.isEmpty());
        QCOMPARE(error.domain, QStringLiteral("SecurityScopeManager"));
        QCOMPARE(error.code, 1);
        QCOMPARE(error.localizedDescription, QStringLiteral("Failed to access security scoped resource"));
        // The previous choice is untouched: published URL, accessed set and both stored keys.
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
        // AB starts with A's path as text but is not inside A, and AB/x.mp3 does not exist, so
        // access is refused.
        QTest::newRow("sibling sharing the prefix") << "AB/x.mp3" << true << false;
        // Outside the published folder, the answer depends on whether the file can be read;
        // other.mp3 is written during setup.
        QTest::newRow("other readable file") << "other.mp3" << true << true;
        QTest::newRow("other missing file") << "gone.mp3" << true << false;
        QTest::newRow("no folder: readable") << "other.mp3" << false << true;
        // Without a published folder, A/x.mp3 is just a file that does not exist.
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
        // Waits for the folder to be published, and not merely accessed, before hasAccess is
        // asked.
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
        // Stopping a URL that was never started prints nothing.
        QVERIFY(ConsoleCapture::linesOf([&] { manager.stopAccessing(never); }).isEmpty());
        QCOMPARE(ConsoleCapture::linesOf([&] { manager.stopAccessing(music); }),
                 QStringList{QStringLiteral("[Security] Stopped accessing: ") + music.toLocalFile()});
        // Once stopped, the next start asks the file system, which now finds the folder gone.
        QVERIFY(!manager.startAccessing(music));
        QVERIFY(manager.accessedURLs().isEmpty());
    }

    void stopAccessingAllEmptiesTheSetQuietly()
    {
        SecurityScopeManager manager;
        QVERIFY(manager.startAccessing(makeFolder(QStringLiteral("A"))));
        QVERIFY(manager.startAccessing(makeFolder(QStringLiteral("B"))));
        // Unlike stopAccessing, emptying the whole set prints no stop lines.
        QVERIFY(ConsoleCapture::linesOf([&] { manager.stopAccessingAll(); }).isEmpty());
        QVERIFY(manager.accessedURLs().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SecurityScopeTest)
#include "tst_securityscope.moc"
