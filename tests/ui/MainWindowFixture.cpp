/*
 * Sets up the app's services around a fixed clock, a real statistics database and a fake audio
 * factory, then loads a main window into its own QML engine for UI tests. The library manager is
 * created in load, and its pointer is placed in the service table before the window is made. Tests
 * choose the music folder, call load, wait for the library, and then find items by object name and
 * drive clicks and wheel turns. Item lookups walk the visual tree first, because items made by
 * loaders and repeaters may not be QObject children of the window. render lets animations finish
 * before grabbing the window and saving the image to the artifacts folder.
 */
#include "MainWindowFixture.h"

#include "DataManager.h"
#include "MainViewController.h"
#include "Paths.h"
#include "SecurityScopeManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickItem>
#include <QWheelEvent>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

// This import makes the statically linked Quavermill.Ui module resolvable, so the QML can import
// it and its views load from qrc.
Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)

namespace {

QString statisticsPath()
{
    // The folder is created first, so the database can create its file there.
    QDir().mkpath(Paths::applicationSupportFolder() + QStringLiteral("/Quavermill"));
    return Paths::applicationSupportFolder() + QStringLiteral("/Quavermill/statistics.sqlite");
}

} // namespace

std::unique_ptr<AudioPlayer> AnyFileAudioFactory::make(qint64 size)
{
    // Sizes that the test did not register play for 1.0. The caller owns the player, and the list
    // keeps only a QPointer, so entries become null once a player is destroyed.
    auto player = std::make_unique<FakeAudioPlayer>(durationsBySize.value(size, 1.0));
    players.append(player.get());
    return player;
}

std::unique_ptr<AudioPlayer> AnyFileAudioFactory::createFromData(const QByteArray &data, const QString &, QString *)
{
    // The type hint and the error output are ignored, and only the byte count selects the length.
    return make(data.size());
}

std::unique_ptr<AudioPlayer> AnyFileAudioFactory::createFromFile(const QString &filePath, QString *)
{
    return make(QFileInfo(filePath).size());
}

// Members are initialized in declaration order. The database and statistics depend on the clock,
// which is fixed at 14 March 2026, 10:00 UTC. The player's Services refers to members declared
// before it, so reordering the declarations would hand it references to unbuilt objects.
MainWindowFixture::MainWindowFixture(const QString &language)
    : clock(QDateTime(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc())),
      database(statisticsPath(), clock),
      statistics(database, clock),
      localization(QStringList{language}),
      player(MusicPlayerManager::Services{audio, settings, playlistState, statistics, logger, nowPlaying,
                                          remoteCommands}),
      themeManager(settings),
      launchTexts(localization.currentLanguage()),
      services(nullptr)
{
    // The service table only points at members of this fixture. dataManager is still missing and
    // is filled in by load.
    services.localization = &localization;
    services.themeManager = &themeManager;
    services.player = &player;
    services.favorites = &favorites;
    services.settings = &settings;
    services.playlistState = &playlistState;
    services.launchTexts = &launchTexts;
    services.statisticsDatabase = &database;
    services.statistics = &statistics;
    services.logger = &logger;
}

MainWindowFixture::~MainWindowFixture()
{
    // The window is deleted before the engine that created it. The library is destroyed
    // afterwards, as the first-declared member.
    delete m_window;
    m_engine.reset();
}

bool MainWindowFixture::load(const QUrl &source)
{
    // A fresh engine is created on each call.
    m_engine = std::make_unique<QQmlEngine>();
    // Made here, as the app makes it before its window: the test has laid out the folder and the
    // stores by now, and the automatic load it queues runs once the window is up.
    m_library = std::make_unique<DataManager>(SecurityScopeManager::shared());
    services.dataManager = m_library.get();
    UiServices::install(*m_engine, &services);
    QQmlComponent component(m_engine.get());
    // Without a source, an inline window hosts MusicMainView under the object name "mainView",
    // which controller() looks up. Its qrc URL gives the inline QML a base location.
    if (source.isValid())
        component.loadUrl(source);
    else
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Quavermill.Ui\n"
                          "ApplicationWindow { width: 1100; height: 720; visible: true\n"
                          "  MusicMainView { objectName: \"mainView\"; anchors.fill: parent } }",
                          QUrl(QStringLiteral("qrc:/test/MainWindow.qml")));
    QObject *object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        // The views' own errors say why a type is unavailable.
        for (const char *name : {"SystemImage", "SongThumbnail", "SongDetailRowView", "SongsView", "LibraryMessageView",
                                 "MusicSongsListView", "ToolbarSegmentControl", "ThemeMenuButton", "PlayerControlView",
                                 "VolumePopoverView", "Sheet", "LyricLineView", "LyricsView", "MusicMainView"}) {
            // Each view is compiled on its own, so that its error says why the whole window
            // failed.
            QQmlComponent view(m_engine.get(),
                               QUrl(QStringLiteral("qrc:/Quavermill/Ui/%1.qml").arg(QLatin1String(name))));
            if (view.isError())
                qWarning().noquote() << view.errorString();
        }
        return false;
    }
    // The root must be a window, otherwise load answers false.
    m_window = qobject_cast<QQuickWindow *>(object);
    if (!m_window)
        return false;
    return QTest::qWaitForWindowExposed(m_window);
}

bool MainWindowFixture::waitForLibrary(int songCount)
{
    DataManager *library = dataManager();
    if (!library)
        return false;
    // The wait succeeds once the published count matches exactly and the cache load has finished.
    // It times out after 20 seconds. With no controller or library it answers false at once.
    return QTest::qWaitFor(
        [&] { return library->loadedSongs().size() == songCount && !library->isLoadingCache(); }, 20000);
}

namespace {

// Items made by loaders, repeaters and lists hang in the visual tree, not always below the window
// as QObject children.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    // The search is depth-first in child-item order, and the first match wins.
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

QObject *MainWindowFixture::find(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    // Non-visual objects, which are absent from the item tree, are found through the window's
    // QObject children.
    if (QQuickItem *item = findItem(m_window->contentItem(), objectName))
        return item;
    return m_window->findChild<QObject *>(objectName);
}

QQuickItem *MainWindowFixture::item(const QString &objectName) const
{
    if (auto *found = qobject_cast<QQuickItem *>(find(objectName)))
        return found;
    // qFail only records the failure. The caller still gets a valid item, so its next calls don't
    // dereference null.
    static QQuickItem missing;
    QTest::qFail(qPrintable(QStringLiteral("no item named ") + objectName), __FILE__, __LINE__);
    return &missing;
}

void MainWindowFixture::click(const QString &objectName) const
{
    QQuickItem *target = item(objectName);
    // The item's centre is mapped to scene coordinates, because the click goes to the window.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
}

void MainWindowFixture::wheel(const QPointF &scenePoint, int angleDelta) const
{
    // Only a vertical angle delta is sent, with no pixel delta.
    QWheelEvent event(scenePoint, m_window->mapToGlobal(scenePoint), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Each turn half a second after the one before: a list ignores turns that come at the same time.
    static ulong timestamp = 1'000'000'000;
    // The timestamp is static, so it keeps rising across calls and fixtures.
    timestamp += 500;
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(m_window, &event);
}

namespace {

// Popups hang below the item that declares them (or its loader) as plain objects.
bool holdsOpenPopup(QQuickItem *item)
{
    // Popups are found among plain QObject children, and the search then recurses into the child
    // items.
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickPopup") && child->property("visible").toBool())
            return true;
    }
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), holdsOpenPopup);
}

} // namespace

// Without a loaded window, the answer is false.
bool MainWindowFixture::anyPopupOpen() const { return m_window && holdsOpenPopup(m_window->contentItem()); }

QString MainWindowFixture::inputReachingBeneath(const QPointF &scenePoint, QQuickItem *beneath) const
{
    // contentY is recorded first, so any scroll that gets through shows up as a changed value.
    const QVariant before = beneath->property("contentY");
    // After each click, a pause of 300 ms lets a menu open before the check.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(m_window, button, {}, scenePoint.toPoint());
        QTest::qWait(300);
        if (anyPopupOpen())
            return QStringLiteral("a menu opened");
    }
    // Each turn of ±360 is three notches, in one direction and then the other.
    for (int turn : {-360, 360}) {
        wheel(scenePoint, turn);
        QTest::qWait(300);
        if (beneath->property("contentY") != before)
            return QStringLiteral("the view beneath scrolled");
    }
    return {};
}

bool MainWindowFixture::useMusicFolder(const QString &path)
{
    SecurityScopeError error;
    SecurityScopeManager &folderAccess = SecurityScopeManager::shared();
    const QUrl folder = QUrl::fromLocalFile(path);
    // The error detail is dropped. The wait succeeds only once the shared access publishes exactly
    // this folder.
    return folderAccess.setMusicFolder(folder, &error)
           && QTest::qWaitFor([&] { return folderAccess.musicFolderURL() == folder; });
}

MainViewController *MainWindowFixture::controller() const
{
    QObject *view = find(QStringLiteral("mainView"));
    // The controller is read from the "controller" property of "mainView". It is null before load.
    return view ? view->property("controller").value<MainViewController *>() : nullptr;
}

DataManager *MainWindowFixture::dataManager() const
{
    MainViewController *main = controller();
    return main ? main->dataManager() : nullptr;
}

QImage MainWindowFixture::render(const QString &fileName)
{
    // Animations of 0.15 to 0.3 s; let them end.
    QTest::qWait(700);
    const QImage image = m_window->grabWindow();
    // QImage chooses the file format from the name's suffix. The image is returned whether or not
    // the save succeeded.
    image.save(TestEnvironment::artifactsFolder() + QLatin1Char('/') + fileName);
    return image;
}
