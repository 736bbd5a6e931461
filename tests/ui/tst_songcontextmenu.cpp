// The song context menu: what it lists with and without playlists, the favourite item both ways,
// adding to a playlist (written to "Playlists.json"), revealing the file through a file manager on
// a private session bus and the folder fallback without one, and the menu itself opened by a right
// click on a row, rendered to a PNG.
#include "AppSettingsManager.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "LibraryListModels.h"
#include "FavoriteSongsManager.h"
#include "FileManagerReveal.h"
#include "LocalizationManager.h"
#include "Playlist.h"
#include "PlaylistManager.h"
#include "PrivateSessionBus.h"
#include "Song.h"
#include "SongContextMenuModel.h"
#include "TestEnvironment.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include <QAbstractItemModelTester>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)

namespace {

// Builds a song whose metadata is fixed, so only the path and title vary between tests. Two calls
// with one path still give songs that compare unequal, as statesFollowThePathAcrossReloads relies
// on.
Song makeSong(const QString &path, const QString &title = QStringLiteral("Blue Hour"))
{
    return Song(title, QStringLiteral("The Lanterns"), QStringLiteral("Night Roads"), 1, 2020,
                QStringLiteral("Pop"), 200, path, Song::defaultCover);
}

// Each call draws a fresh id, so two playlists with one name remain distinct, and the dates sit at
// a fixed past instant, so a write's new modifiedDate can be told apart from them.
Playlist makePlaylist(const QString &name, const QStringList &paths = {})
{
    Playlist playlist;
    playlist.id = QUuid::createUuid();
    playlist.name = name;
    playlist.songPaths = paths;
    playlist.createdDate = DocumentDate::fromDateTime(QDateTime::fromSecsSinceEpoch(1700000000));
    // Starts equal to the creation date; addingToPlaylistWritesTheDocument checks that a write
    // moves it to the current time.
    playlist.modifiedDate = playlist.createdDate;
    return playlist;
}

// A file manager on the bus: records each ShowItems call.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per ShowItems call in arrival order: the URIs passed and the startup id.
    QList<QPair<QStringList, QString>> calls;

public slots:
    // The slot name is the bus method's name; it is exported through ExportAllSlots and only
    // records its arguments.
    void ShowItems(const QStringList &uris, const QString &startupId) { calls.append({uris, startupId}); }
};

// Stands in for the desktop's handling of file URLs.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Every URL that QDesktopServices handed over, in order, instead of launching a desktop
    // handler.
    QList<QUrl> opened;

public slots:
    // Named by the "open" string given to setUrlHandler, which is how QDesktopServices finds it.
    void open(const QUrl &url) { opened.append(url); }
};

// A QML engine whose views use the test's language and favourites stores.
struct ViewEngine
{
    // Points the shared services at the test's own stores and at this struct's settings and
    // themes, then installs them on the engine before any component is created from it.
    ViewEngine(LocalizationManager &localization, FavoriteSongsManager &favorites)
    {
        services.localization = &localization;
        services.themeManager = &themes;
        services.favorites = &favorites;
        services.settings = &settings;
        UiServices::install(engine, &services);
    }

    AppSettingsManager settings;
    // Declared after settings so that the settings exist when the theme manager is constructed
    // from them.
    ThemeManager themes{settings};
    // Starts with no pointers; the constructor fills each one in before installing.
    UiServices services{nullptr};
    // Members are destroyed in reverse order of declaration, which is what lets the engine go
    // first.
    QQmlEngine engine; // last: its views go before the services they use
};

// Rows of a list are visual children only, so the item tree is searched rather than the objects.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Calls the QML menu's itemAt method by name; the result stays null when the call cannot be made.
QQuickItem *itemAt(QObject *menu, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

} // namespace

// Shares one environment and one private bus across the whole run, while init rebuilds the
// language, favourites and playlist stores for each test.
class SongContextMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void withoutPlaylistsShowsNoSubmenu();
    void playlistsAreListedWithTheirMarks();
    void favoriteItemTogglesBothWays();
    void favoriteIsAskedAtTheMomentOfTheAction();
    void addingToPlaylistWritesTheDocument();
    void playlistsWithOneNameAreToldApartById();
    void statesFollowThePathAcrossReloads();
    void textsFollowTheLanguage();

    void revealAsksTheFileManagerOnTheBus();
    void revealFallsBackToTheFolder_data();
    void revealFallsBackToTheFolder();
    void relativePathIsRevealedInTheDocumentsFolder();

    void rightClickOpensTheMenu();
    void songsTabRowsCarryTheMenu();

private:
    // Builds a path inside the environment's documents folder, where the playlist store keeps its
    // file.
    QString documentPath(const QString &name) const { return m_environment->documentsFolder() + QLatin1Char('/') + name; }
    void writePlaylists(const QList<Playlist> &playlists);
    std::unique_ptr<SongContextMenuModel> makeMenu(const Song &song);
    static QStringList names(const SongContextMenuModel &menu);
    static QList<bool> marks(const SongContextMenuModel &menu);

    // Created once in initTestCase, so the documents folder is emptied by hand in init instead.
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<LocalizationManager> m_localization;
    std::unique_ptr<FavoriteSongsManager> m_favorites;
    // Null until writePlaylists or makeMenu builds it, so the store reads whatever document is on
    // disk at that moment.
    std::unique_ptr<PlaylistManager> m_playlists;
    // Started once for the whole run; the reveal tests connect to it by address.
    PrivateSessionBus m_bus;
};

void SongContextMenuTest::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    QString error;
    // The bus must be running before any reveal test connects; the reason for a failure is
    // reported through error.
    QVERIFY2(m_bus.start(&error), qPrintable(error));
}

void SongContextMenuTest::init()
{
    // Wiping the folder means no test starts with a playlist document left behind by another;
    // withoutPlaylistsShowsNoSubmenu checks that none appears.
    QDir(m_environment->documentsFolder()).removeRecursively();
    QDir().mkpath(m_environment->documentsFolder());
    m_localization = std::make_unique<LocalizationManager>(QStringList{QStringLiteral("en")});
    // English is set so that menu texts can be compared against English strings.
    m_localization->setLanguage(QStringLiteral("en"));
    m_favorites = std::make_unique<FavoriteSongsManager>();
    // Dropped here so that a test which writes its own document gets a store that reads it.
    m_playlists.reset();
}

// Unset again in case a reveal test stopped at a failed check before it could unset the handler
// itself.
void SongContextMenuTest::cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

void SongContextMenuTest::writePlaylists(const QList<Playlist> &playlists)
{
    // The document is written before the store is constructed, so the store loads it; the count
    // check confirms that every playlist was read back.
    QVERIFY(AudioFixtures::writeFile(documentPath(PlaylistManager::fileName), Playlist::encodeList(playlists)));
    m_playlists = std::make_unique<PlaylistManager>();
    QCOMPARE(m_playlists->playlists().size(), playlists.size());
}

std::unique_ptr<SongContextMenuModel> SongContextMenuTest::makeMenu(const Song &song)
{
    // Built lazily, over whatever document is on disk, when the test wrote none.
    if (!m_playlists)
        m_playlists = std::make_unique<PlaylistManager>();
    auto menu = std::make_unique<SongContextMenuModel>(*m_favorites, *m_playlists, *m_localization);
    // The tester is a child of the menu, so it goes with the menu. It turns any inconsistency in
    // the model's signals or rows into a test failure.
    new QAbstractItemModelTester(menu.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, menu.get());
    // Set after the tester is attached, so the reset caused by setting the song is checked too.
    menu->setSong(song);
    return menu;
}

QStringList SongContextMenuTest::names(const SongContextMenuModel &menu)
{
    QStringList result;
    // Reads the name of every row in order, giving one string per playlist.
    for (int row = 0; row < menu.rowCount(); ++row)
        result << menu.data(menu.index(row), SongContextMenuModel::NameRole).toString();
    return result;
}

QList<bool> SongContextMenuTest::marks(const SongContextMenuModel &menu)
{
    QList<bool> result;
    // One flag per row: true where that playlist already holds the menu's song.
    for (int row = 0; row < menu.rowCount(); ++row)
        result << menu.data(menu.index(row), SongContextMenuModel::HoldsSongRole).toBool();
    return result;
}

void SongContextMenuTest::withoutPlaylistsShowsNoSubmenu()
{
    auto menu = makeMenu(makeSong(QStringLiteral("/music/a.flac")));
    // With no playlists the submenu has zero rows, and hasPlaylists reports false.
    QCOMPARE(menu->hasPlaylists(), false);
    QCOMPARE(menu->rowCount(), 0);
    QCOMPARE(menu->favoriteText(), QStringLiteral("Add to Favorites"));
    QCOMPARE(menu->showInFinderText(), m_localization->localizedString(QStringLiteral("show_in_finder")));
    QCOMPARE(menu->songInfoText(), QStringLiteral("Song Info"));
    // Nothing was created on disk by looking.
    QVERIFY(!QFile::exists(documentPath(PlaylistManager::fileName)));
}

void SongContextMenuTest::playlistsAreListedWithTheirMarks()
{
    const QString path = QStringLiteral("/music/a.flac");
    writePlaylists({makePlaylist(QStringLiteral("Road"), {path}), makePlaylist(QStringLiteral("Calm")),
                    makePlaylist(QStringLiteral("Mixed"), {QStringLiteral("/music/b.flac"), path})});
    auto menu = makeMenu(makeSong(path));
    QVERIFY(menu->hasPlaylists());
    QCOMPARE(menu->addToPlaylistText(), QStringLiteral("Add to Playlist"));
    QCOMPARE(names(*menu), (QStringList{QStringLiteral("Road"), QStringLiteral("Calm"), QStringLiteral("Mixed")}));
    // Road and Mixed contain the path, and Mixed has it as its second entry, so the marks read
    // true, false, true in document order.
    QCOMPARE(marks(*menu), (QList<bool>{true, false, true}));
    // The id role gives the playlist's uuid without braces.
    QCOMPARE(menu->data(menu->index(0), SongContextMenuModel::PlaylistIdRole).toString(),
             m_playlists->playlists().at(0).id.toString(QUuid::WithoutBraces));

    // A marked playlist cannot be chosen: nothing is written, nothing printed.
    const QStringList lines = ConsoleCapture::linesOf([&] { menu->addToPlaylist(0); });
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(m_playlists->playlists().at(0).songPaths, QStringList{path});
}

void SongContextMenuTest::favoriteItemTogglesBothWays()
{
    const Song song = makeSong(QStringLiteral("/music/a.flac"));
    auto menu = makeMenu(song);
    QSignalSpy changed(menu.get(), &SongContextMenuModel::favoriteChanged);

    // The store's log lines are in Chinese and name the title and path; the check matches them
    // exactly.
    QStringList lines = ConsoleCapture::linesOf([&] { menu->toggleFavorite(); });
    QVERIFY(m_favorites->isFavorite(song.filePath()));
    QVERIFY(lines.contains(QStringLiteral("添加到喜欢列表: Blue Hour - 路径: /music/a.flac")));
    QVERIFY(changed.count() >= 1);
    QCOMPARE(menu->favoriteText(), QStringLiteral("Remove from Favorites"));
    // Written through the store, as the next launch reads it.
    QCOMPARE(FavoriteSongsManager().isFavorite(song.filePath()), true);

    lines = ConsoleCapture::linesOf([&] { menu->toggleFavorite(); });
    QVERIFY(!m_favorites->isFavorite(song.filePath()));
    QVERIFY(lines.contains(QStringLiteral("从喜欢列表移除: Blue Hour - 路径: /music/a.flac")));
    QCOMPARE(menu->favoriteText(), QStringLiteral("Add to Favorites"));
    QCOMPARE(FavoriteSongsManager().isFavorite(song.filePath()), false);
}

void SongContextMenuTest::favoriteIsAskedAtTheMomentOfTheAction()
{
    // Another view (the player bar's heart) marks the song after the menu was built: the menu's
    // action then removes it, and never reaches the store's "already a favourite" refusal.
    const Song song = makeSong(QStringLiteral("/music/a.flac"));
    auto menu = makeMenu(song);
    QCOMPARE(menu->favoriteText(), QStringLiteral("Add to Favorites"));
    // The song is marked through the store directly, not through the menu; the next line shows the
    // text is worked out from the store each time it is read.
    m_favorites->addToFavorites(song.filePath(), song.title());
    QCOMPARE(menu->favoriteText(), QStringLiteral("Remove from Favorites"));
    const QStringList lines = ConsoleCapture::linesOf([&] { menu->toggleFavorite(); });
    QVERIFY(!m_favorites->isFavorite(song.filePath()));
    // The refusal line would appear only if the menu had tried to add a song that is already a
    // favourite.
    QVERIFY(!lines.filter(QStringLiteral("歌曲已在喜欢列表中")).size());
}

void SongContextMenuTest::addingToPlaylistWritesTheDocument()
{
    const QString path = QStringLiteral("/music/a.flac");
    writePlaylists({makePlaylist(QStringLiteral("Road"), {QStringLiteral("/music/b.flac")}),
                    makePlaylist(QStringLiteral("Calm"))});
    auto menu = makeMenu(makeSong(path));
    QSignalSpy reset(menu.get(), &QAbstractItemModel::modelReset);
    // One second below the current time, as slack for the comparison with the stored modifiedDate.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    const QStringList lines = ConsoleCapture::linesOf([&] { menu->addToPlaylist(0); });
    // The save line counts every playlist in the document, here two, not only the one that
    // changed.
    QVERIFY(lines.contains(QStringLiteral("成功保存 2 个播放列表")));
    QVERIFY(lines.contains(QStringLiteral("添加歌曲到播放列表 'Road': Blue Hour")));
    // After the add, Road's row is marked, and the reset spy shows that the model told its views.
    QCOMPARE(marks(*menu), (QList<bool>{true, false}));
    QVERIFY(reset.count() >= 1);

    // The document on disk holds the path at the end of that playlist only.
    QFile file(documentPath(PlaylistManager::fileName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const auto stored = Playlist::decodeList(file.readAll(), &error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(stored->at(0).songPaths, (QStringList{QStringLiteral("/music/b.flac"), path}));
    // The store moved the playlist's modifiedDate forward when it added the song.
    QVERIFY(stored->at(0).modifiedDate.toDateTime() >= before);
    QCOMPARE(stored->at(1).songPaths, QStringList{});
}

void SongContextMenuTest::playlistsWithOneNameAreToldApartById()
{
    writePlaylists({makePlaylist(QStringLiteral("Twin")), makePlaylist(QStringLiteral("Twin"))});
    auto menu = makeMenu(makeSong(QStringLiteral("/music/a.flac")));
    QCOMPARE(names(*menu), (QStringList{QStringLiteral("Twin"), QStringLiteral("Twin")}));
    // Row 1 is the second "Twin"; only that playlist may gain the path.
    ConsoleCapture::linesOf([&] { menu->addToPlaylist(1); });
    QCOMPARE(marks(*menu), (QList<bool>{false, true}));
    QCOMPARE(m_playlists->playlists().at(0).songPaths, QStringList{});
    QCOMPARE(m_playlists->playlists().at(1).songPaths, QStringList{QStringLiteral("/music/a.flac")});
}

void SongContextMenuTest::statesFollowThePathAcrossReloads()
{
    // A reload gives the same file a new song (new id): the menu goes by path.
    const QString path = QStringLiteral("/music/a.flac");
    writePlaylists({makePlaylist(QStringLiteral("Road"), {path})});
    // The store's console output is swallowed; only the resulting favourite state matters here.
    ConsoleCapture::linesOf([&] { m_favorites->addToFavorites(path, QStringLiteral("Blue Hour")); });
    auto menu = makeMenu(makeSong(path));
    const Song reloaded = makeSong(path);
    // makeSong on the same path gives an unequal song, yet the next checks expect the same
    // favourite text and marks, because the menu looks everything up by path.
    QVERIFY(reloaded != menu->song());
    menu->setSong(reloaded);
    QCOMPARE(menu->favoriteText(), QStringLiteral("Remove from Favorites"));
    QCOMPARE(marks(*menu), QList<bool>{true});
    // A different path gives the opposite answers: not a favourite, and in no playlist.
    menu->setSong(makeSong(QStringLiteral("/music/other.flac")));
    QCOMPARE(menu->favoriteText(), QStringLiteral("Add to Favorites"));
    QCOMPARE(marks(*menu), QList<bool>{false});
}

void SongContextMenuTest::textsFollowTheLanguage()
{
    auto menu = makeMenu(makeSong(QStringLiteral("/music/a.flac")));
    QSignalSpy texts(menu.get(), &SongContextMenuModel::textsChanged);
    // Switching the language must emit textsChanged, and the text getters then return the Chinese
    // strings.
    ConsoleCapture::linesOf([&] { m_localization->setLanguage(QStringLiteral("zh-Hans")); });
    QVERIFY(texts.count() >= 1);
    QCOMPARE(menu->favoriteText(), QStringLiteral("添加到喜欢"));
    QCOMPARE(menu->songInfoText(), QStringLiteral("歌曲信息"));
}

void SongContextMenuTest::revealAsksTheFileManagerOnTheBus()
{
    // Two separate connections to the private bus: this one plays the file manager, and the client
    // below makes the call, so the call really travels over the bus.
    QDBusConnection service = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("file-manager"));
    QVERIFY(service.isConnected());
    FakeFileManager fileManager;
    QVERIFY(service.registerObject(FileManagerReveal::objectPath, &fileManager, QDBusConnection::ExportAllSlots));
    // The object is exported and the well-known name is claimed before showItem runs; otherwise
    // the reveal would take the folder fallback.
    QVERIFY(service.registerService(FileManagerReveal::serviceName));
    QDBusConnection client = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("reveal-client"));
    QVERIFY(client.isConnected());

    UrlRecorder urls;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    // The space and the hash make it possible to check the URL escaping: "a b#1.flac" must arrive
    // with %20 and %23.
    const QString path = m_environment->root() + QStringLiteral("/My Music/a b#1.flac");
    FileManagerReveal::showItem(path, client);
    // The bus call arrives asynchronously, so the count is polled until it reaches one.
    QTRY_COMPARE(fileManager.calls.size(), 1);
    // The item as one file URL, its space and hash escaped; no startup id.
    QCOMPARE(fileManager.calls.first().first, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    QVERIFY(fileManager.calls.first().first.first().contains(QStringLiteral("%20")));
    QVERIFY(fileManager.calls.first().first.first().contains(QStringLiteral("%23")));
    // Decoding the sent URI must give back the exact path.
    QCOMPARE(QUrl(fileManager.calls.first().first.first()).toLocalFile(), path);
    QCOMPARE(fileManager.calls.first().second, QString());
    // The file manager answered: no folder is opened as well.
    QTest::qWait(100);
    QCOMPARE(urls.opened.size(), 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // Releasing the name and both connections leaves the bus without a file manager, which the
    // first row of revealFallsBackToTheFolder needs.
    service.unregisterService(FileManagerReveal::serviceName);
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("reveal-client"));
}

void SongContextMenuTest::revealFallsBackToTheFolder_data()
{
    // The first row has a working bus with nobody serving the file manager name; the second has no
    // bus connection at all.
    QTest::addColumn<bool>("busConnected");
    QTest::addRow("no file manager on the bus") << true;
    QTest::addRow("no session bus") << false;
}

void SongContextMenuTest::revealFallsBackToTheFolder()
{
    QFETCH(bool, busConnected);
    const QString name = QStringLiteral("fallback-client");
    // A socket path that does not exist gives a connection that is not connected, which the next
    // line confirms.
    QDBusConnection client = busConnected ? QDBusConnection::connectToBus(m_bus.address(), name)
                                          : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name);
    QCOMPARE(client.isConnected(), busConnected);

    UrlRecorder urls;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    const QString path = m_environment->root() + QStringLiteral("/Songs/a.flac");
    FileManagerReveal::showItem(path, client);
    // In both rows the fallback opens the file's parent folder: ".../Songs/a.flac" opens
    // ".../Songs".
    QTRY_COMPARE(urls.opened.size(), 1);
    QCOMPARE(urls.opened.first(), QUrl::fromLocalFile(m_environment->root() + QStringLiteral("/Songs")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDBusConnection::disconnectFromBus(name);
}

void SongContextMenuTest::relativePathIsRevealedInTheDocumentsFolder()
{
    // The song's path is relative, so the menu resolves it against the documents folder.
    auto menu = makeMenu(makeSong(QStringLiteral("Imported/a.flac")));
    QStringList revealed;
    // Replacing the revealer captures the resolved path and keeps anything from being launched.
    menu->setFileRevealer([&](const QString &path) { revealed << path; });
    menu->showInFinder();
    // "Imported/a.flac" becomes the documents folder joined with "/Imported/a.flac".
    QCOMPARE(revealed, QStringList{m_environment->documentsFolder() + QStringLiteral("/Imported/a.flac")});

    menu->setSong(makeSong(QStringLiteral("/music/a.flac")));
    menu->showInFinder();
    // An absolute path is passed through unchanged.
    QCOMPARE(revealed.last(), QStringLiteral("/music/a.flac"));
}

void SongContextMenuTest::rightClickOpensTheMenu()
{
    // The shared playlist store reads its document on first use: three playlists, the first and
    // the last holding the song, the last with a name far longer than the menu is wide.
    const QString path = QStringLiteral("/music/a.flac");
    const QString longName = QStringLiteral("Songs for the long drive home through the mountains after midnight");
    // Written before the views exist, so the store the views share finds all three playlists when
    // it first reads.
    QVERIFY(AudioFixtures::writeFile(documentPath(PlaylistManager::fileName),
                                     Playlist::encodeList({makePlaylist(QStringLiteral("Road Trip"), {path}),
                                                           makePlaylist(QStringLiteral("Evening Calm")),
                                                           makePlaylist(longName, {path})})));
    ViewEngine views(*m_localization, *m_favorites);
    QQmlEngine &engine = views.engine;

    QQmlComponent component(&engine);
    // A 480 by 320 host with one 38-pixel row; the menu reaches the host's song through
    // parent.parent, row first and then root.
    component.setData("import QtQuick\nimport Quavermill.Ui\n"
                      "Rectangle { property var song; width: 480; height: 320; color: '#dde5ea'\n"
                      "  Item { objectName: 'row'; width: 480; height: 38\n"
                      "    SongContextMenu { objectName: 'contextMenu'; song: parent.parent.song } } }",
                      QUrl(QStringLiteral("qrc:/test/MenuHost.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(480, 320);
    // The song is given as an initial property, so it is already set when the menu's binding first
    // evaluates.
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{QStringLiteral("song"), QVariant::fromValue(makeSong(path))}}));
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *rootItem = qobject_cast<QQuickItem *>(root.get());
    // The root is only an item, so it is placed in the window's content item to be drawn and
    // receive clicks.
    rootItem->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *attached = rootItem->findChild<QQuickItem *>(QStringLiteral("contextMenu"));
    QVERIFY(attached);
    QCOMPARE(attached->size(), QSizeF(480, 38)); // fills its row
    // The menu object is built on demand, so it stays null until the first right click.
    QVERIFY(!attached->property("menu").value<QObject *>()); // nothing built before it is asked for

    // The point (20, 20) lies inside the 480 by 38 row, where the right click lands.
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(20, 20));
    QObject *menu = attached->property("menu").value<QObject *>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());

    // Favourite item, the playlist submenu, the divider, reveal and information, in this order.
    QList<QQuickItem *> items;
    // Every entry of the menu is gathered through itemAt, the divider included.
    for (int i = 0; i < menu->property("count").toInt(); ++i)
        items << itemAt(menu, i);
    QCOMPARE(items.size(), 5);
    QCOMPARE(items.at(0)->objectName(), QStringLiteral("favoriteItem"));
    QCOMPARE(items.at(0)->property("text").toString(), QStringLiteral("Add to Favorites"));
    QObject *subMenu = items.at(1)->property("subMenu").value<QObject *>();
    QVERIFY(subMenu);
    QCOMPARE(subMenu->property("title").toString(), QStringLiteral("Add to Playlist"));
    QCOMPARE(items.at(2)->objectName(), QStringLiteral("divider"));
    QCOMPARE(items.at(3)->property("text").toString(), m_localization->localizedString(QStringLiteral("show_in_finder")));
    QCOMPARE(items.at(4)->property("text").toString(), QStringLiteral("Song Info"));

    QCOMPARE(subMenu->property("count").toInt(), 3);
    QQuickItem *first = itemAt(subMenu, 0);
    QQuickItem *second = itemAt(subMenu, 1);
    QQuickItem *third = itemAt(subMenu, 2);
    QCOMPARE(third->property("text").toString(), longName);
    QCOMPARE(first->property("text").toString(), QStringLiteral("Road Trip"));
    // Road Trip already holds the song, so its entry is disabled; Evening Calm does not, so it
    // stays enabled.
    QCOMPARE(first->property("enabled").toBool(), false);
    QCOMPARE(second->property("text").toString(), QStringLiteral("Evening Calm"));
    QCOMPARE(second->property("enabled").toBool(), true);

    // Lets the open menu settle before the window is grabbed into the artifacts folder.
    QTest::qWait(300);
    window.grabWindow().save(TestEnvironment::artifactsFolder() + QStringLiteral("/song_context_menu.png"));

    // Open the submenu and render it too.
    QMetaObject::invokeMethod(subMenu, "open");
    QTRY_VERIFY(subMenu->property("opened").toBool());
    QCOMPARE(first->findChild<QQuickItem *>(QStringLiteral("checkmark"))->isVisible(), true);
    QCOMPARE(second->findChild<QQuickItem *>(QStringLiteral("checkmark"))->isVisible(), false);
    // The long name is cut short with "…"; it and its check mark stay on the submenu's card.
    const auto stayOnTheCard = [&] {
        auto *label = third->findChild<QQuickItem *>(QStringLiteral("label"));
        auto *mark = third->findChild<QQuickItem *>(QStringLiteral("checkmark"));
        QVERIFY(label && mark && mark->isVisible());
        QVERIFY(label->property("truncated").toBool());
        auto *card = subMenu->property("background").value<QQuickItem *>();
        QVERIFY(card);
        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        const QRectF labelRect = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        const QRectF markRect = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
        QVERIFY2(cardRect.contains(labelRect), qPrintable(QStringLiteral("label reaches x %1 on a card to %2")
                                                              .arg(labelRect.right()).arg(cardRect.right())));
        QVERIFY2(cardRect.contains(markRect), qPrintable(QStringLiteral("mark reaches x %1 on a card to %2")
                                                             .arg(markRect.right()).arg(cardRect.right())));
        QVERIFY(labelRect.right() <= markRect.left());
    };
    stayOnTheCard();
    QTest::qWait(300);
    window.grabWindow().save(TestEnvironment::artifactsFolder() + QStringLiteral("/song_context_menu_playlists.png"));
    m_localization->setLanguage(QStringLiteral("zh-Hans"));
    QTest::qWait(300);
    stayOnTheCard();
    window.grabWindow().save(TestEnvironment::artifactsFolder() + QStringLiteral("/song_context_menu_playlists_zh-Hans.png"));
    // English is restored because the favourite text is compared against English below.
    m_localization->setLanguage(QStringLiteral("en"));

    // Choosing the favourite item through the menu marks the song and closes the menu.
    QMetaObject::invokeMethod(subMenu, "close");
    QTRY_VERIFY(!subMenu->property("visible").toBool());
    // The centre of the favourite item, mapped to scene coordinates for the mouse click.
    const QPointF favoriteCentre = items.at(0)->mapToScene(QPointF(items.at(0)->width() / 2, items.at(0)->height() / 2));
    ConsoleCapture::linesOf([&] { QTest::mouseClick(&window, Qt::LeftButton, {}, favoriteCentre.toPoint()); });
    QVERIFY(m_favorites->isFavorite(path));
    QTRY_VERIFY(!menu->property("visible").toBool());

    // Reopened, it offers the removal.
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(20, 20));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(items.at(0)->property("text").toString(), QStringLiteral("Remove from Favorites"));
    QMetaObject::invokeMethod(menu, "close");
}

void SongContextMenuTest::songsTabRowsCarryTheMenu()
{
    // Only the language and favourites come from the test; the theme the view binds to is the
    // engine's own.
    ViewEngine views(*m_localization, *m_favorites);
    QQmlEngine &engine = views.engine;

    const QList<Song> songs{makeSong(QStringLiteral("/music/a.flac"), QStringLiteral("First")),
                            makeSong(QStringLiteral("/music/b.flac"), QStringLiteral("Second"))};
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quavermill.Ui\n"
                      "SongsView { width: 800; height: 300; theme: Services.themeManager.currentTheme }",
                      QUrl(QStringLiteral("qrc:/test/SongsHost.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(800, 300);
    SongListModel library;
    library.setSongs(songs);
    // Passed as a QObject pointer so that QML receives the list model as an object.
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("songs"), QVariant::fromValue(static_cast<QObject *>(&library))}}));
    QVERIFY2(root, qPrintable(component.errorString()));
    qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A right click on the second row opens a menu for that row's song.
    QQuickItem *row = nullptr;
    // Row delegates are created after the window shows, so the search is retried; songRow_1 is the
    // row at index 1, the second song.
    QTRY_VERIFY((row = findItem(qobject_cast<QQuickItem *>(root.get()), QStringLiteral("songRow_1"))));
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(&window, Qt::RightButton, {}, centre.toPoint());
    // Each row owns its menu as a child object, which is why the search starts from the row.
    auto *menu = row->findChild<QObject *>(QStringLiteral("songContextMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    auto *actions = menu->findChild<SongContextMenuModel *>(QStringLiteral("songContextMenuModel"));
    QVERIFY(actions);
    // The menu's model must carry the clicked row's song, the second in the list.
    QCOMPARE(actions->song(), songs.at(1));
    QTest::qWait(300);
    window.grabWindow().save(TestEnvironment::artifactsFolder() + QStringLiteral("/song_context_menu_on_row.png"));
    QMetaObject::invokeMethod(menu, "close");
}

QTEST_MAIN(SongContextMenuTest)
#include "tst_songcontextmenu.moc"
