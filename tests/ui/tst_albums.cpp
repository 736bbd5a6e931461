// The albums and favourites tabs in the main window, offscreen on real stores, the real library
// manager scanning real audio files with embedded covers, and a fake audio player: the grid's
// states and columns, the covers in the cells, the detail overlay with its track list, and the
// favourites list. Renders PNGs for people to look at.
#include "AlbumDetailState.h"
#include "AlbumGridLayout.h"
#include "AlbumGridState.h"
#include "AudioFixtures.h"
#include "DataManager.h"
#include "MainViewController.h"
#include "MainWindowFixture.h"
#include "Paths.h"
#include "SongProxyModels.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QtTest>

namespace {

// One audio file to generate: its file name, its tags, its length in seconds and the size of its
// embedded cover.
struct FixtureSong
{
    QString file;
    QString title;
    QString artist;
    QString album;
    QString track;
    double seconds;
    QSize coverSize; // empty: no picture
};

// Albums sort by title: "Coastline", "Wide Open", "tall tales", "ßeta", "叶惠美".
const QList<FixtureSong> &fixtureSongs()
{
    // Seven files in five albums. a2 is listed before a1, so the write order differs from track
    // order. "Wide Open" carries a 128 × 64 cover, "tall tales" a 64 × 128 one, and the last two
    // albums have none. Sorted by title, the albums become cells 0 to 4.
    static const QList<FixtureSong> songs = {
        {QStringLiteral("a2.mp3"), QStringLiteral("Tide"), QStringLiteral("Ana Lima"), QStringLiteral("Coastline"),
         QStringLiteral("2"), 187.4, QSize(64, 64)},
        {QStringLiteral("a1.mp3"), QStringLiteral("Harbour"), QStringLiteral("Ana Lima"), QStringLiteral("Coastline"),
         QStringLiteral("1"), 63.0, QSize(64, 64)},
        {QStringLiteral("a3.mp3"), QStringLiteral("Lighthouse"), QStringLiteral("Ana Lima"),
         QStringLiteral("Coastline"), QStringLiteral("3"), 245.0, QSize(64, 64)},
        {QStringLiteral("b1.mp3"), QStringLiteral("Open Road"), QStringLiteral("The Vectors"),
         QStringLiteral("Wide Open"), QStringLiteral("1"), 200.0, QSize(128, 64)},
        {QStringLiteral("c1.mp3"), QStringLiteral("Tall Story"), QStringLiteral("Mo"), QStringLiteral("tall tales"),
         QStringLiteral("1"), 90.0, QSize(64, 128)},
        {QStringLiteral("d1.mp3"), QStringLiteral("Eins"), QStringLiteral("Xaver"), QStringLiteral("ßeta"),
         QStringLiteral("1"), 120.0, QSize()},
        {QStringLiteral("e1.mp3"), QStringLiteral("晴天"), QStringLiteral("周杰伦"), QStringLiteral("叶惠美"),
         QStringLiteral("1"), 269.0, QSize()},
    };
    return songs;
}

// Left half red, right half yellow, so a crop shows which part of the picture is visible.
QByteArray twoToneJpeg(const QSize &size)
{
    // Columns from width / 2 onward are yellow and the rest red. For 128 wide, columns 0 to 63 are
    // red and 64 to 127 yellow.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(220, 30, 30));
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(240, 220, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the picture into memory as a JPEG at quality 95; the bytes become the file's
    // embedded picture.
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// True when every channel differs by less than the tolerance, 40 by default. This leaves room for
// JPEG and scaling drift in rendered pixels.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
           && std::abs(a.blue() - b.blue()) < tolerance;
}

} // namespace

// Drives the real main window offscreen. Each test opens a fresh window over its own stores and
// waits for the library scan. It then checks items found by object name, their properties and
// rendered pixels.
class AlbumsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noFolderStates();
    void emptyFolderState();
    void gridColumnsFollowTheWidth_data();
    void gridColumnsFollowTheWidth();
    void cellCoversStayInsideTheirCells();
    void overlayOpensWithTheCellCoverAndCloses();
    void trackListClickRule();
    void overlayWithoutCover();
    void wideCoverIsShownWholeInTheDetail();
    void scrolledCellKeepsItsCachedCover();
    void rescanKeepsHeaderAndListTogether();
    void overlayTakesEveryButtonAndTheWheel();
    void favoritesListAndEmptyState();
    void themesAndLanguages();

private:
    std::unique_ptr<MainWindowFixture> openWindow(const QString &language = QStringLiteral("en"));
    // The window with the library of this many songs, on the albums tab, the first album open.
    std::unique_ptr<MainWindowFixture> openFirstAlbum(int songCount);
    void showTab(MainWindowFixture &fixture, int tab);
    AlbumGridState *gridState(MainWindowFixture &fixture);
    Album album(MainWindowFixture &fixture, const QString &title);
    QString coverFile(const QString &artist, const QString &album) const;

    // Made once in initTestCase and kept for the whole run. m_environment, by contrast, is made
    // for each test in init and dropped in cleanup.
    std::unique_ptr<TestEnvironment> m_base;
    std::unique_ptr<TestEnvironment> m_environment;
    // Holds the generated files, written once and scanned by every test that uses the full
    // library.
    QTemporaryDir m_music;
    // Never written to, so a scan of it finds no songs.
    QTemporaryDir m_emptyFolder;
    // Each file's length, keyed by its size in bytes; the fake player gets this table in
    // openWindow.
    QHash<qint64, double> m_durations;
    QString m_rescanFolder; // a copy of some of the songs, which a test changes
};

// Writes every fixture file once for the whole run and records its length by size.
void AlbumsTest::initTestCase()
{
    m_base = std::make_unique<TestEnvironment>();
    for (const FixtureSong &song : fixtureSongs()) {
        AudioFixtures::Tags tags;
        tags.title = song.title;
        tags.artist = song.artist;
        tags.album = song.album;
        tags.track = song.track;
        // A square cover becomes a plain one-colour JPEG, and a non-square one the two-tone
        // picture at its own size. An empty size leaves the tag without a picture.
        if (!song.coverSize.isEmpty())
            tags.picture = song.coverSize.width() == song.coverSize.height()
                               ? AudioFixtures::jpegImage(QColor(40, 90, 200), 64)
                               : twoToneJpeg(song.coverSize);
        const QString path = m_music.path() + QLatin1Char('/') + song.file;
        QString error;
        // A failed write stops the run with the writer's error text.
        QVERIFY2(AudioFixtures::makeAudio(path, tags, song.seconds, &error), qPrintable(error));
        m_durations.insert(QFileInfo(path).size(), song.seconds);
    }
}

// Each test gets a new environment and no stored language. It then gets the music folder its
// function needs, chosen by the function's name.
void AlbumsTest::init()
{
    m_environment = std::make_unique<TestEnvironment>();
    UserDefaults::remove(QStringLiteral("AppLanguage"));
    const QByteArray test = QTest::currentTestFunction();
    if (test == "emptyFolderState") {
        QVERIFY(MainWindowFixture::useMusicFolder(m_emptyFolder.path()));
    } else if (test == "rescanKeepsHeaderAndListTogether") {
        // A copy of Coastline's three files and Wide Open's one, four songs in all. The test can
        // then delete and add files without changing the shared folder.
        m_rescanFolder = m_environment->root() + QStringLiteral("/rescan-music");
        QVERIFY(QDir().mkpath(m_rescanFolder));
        for (const char *name : {"a1.mp3", "a2.mp3", "a3.mp3", "b1.mp3"})
            QVERIFY(QFile::copy(m_music.path() + u'/' + QLatin1String(name), m_rescanFolder + u'/' + QLatin1String(name)));
        QVERIFY(MainWindowFixture::useMusicFolder(m_rescanFolder));
    }
    else if (test != "noFolderStates")
        QVERIFY(MainWindowFixture::useMusicFolder(m_music.path()));
}

void AlbumsTest::cleanup() { m_environment.reset(); }

// The durations table is handed to the fake player before loading. A failed load gives a null
// pointer, which the callers' QVERIFY turns into a failure.
std::unique_ptr<MainWindowFixture> AlbumsTest::openWindow(const QString &language)
{
    auto fixture = std::make_unique<MainWindowFixture>(language);
    fixture->audio.durationsBySize = m_durations;
    if (!fixture->load())
        return nullptr;
    return fixture;
}

// These tests use tab 1 for the albums and tab 2 for the favourites.
void AlbumsTest::showTab(MainWindowFixture &fixture, int tab)
{
    // Through the controller: a narrow window leaves the tab bar outside the window.
    fixture.controller()->setSelectedTab(tab);
    // Clicks reach the tab once it has faded in.
    QTRY_COMPARE(fixture.item(QStringLiteral("tabContent_%1").arg(tab))->opacity(), 1.0);
}

// Reads the grid state that albumsView exposes as a property; null when the view is not there.
AlbumGridState *AlbumsTest::gridState(MainWindowFixture &fixture)
{
    QObject *view = fixture.find(QStringLiteral("albumsView"));
    return view ? view->property("gridState").value<AlbumGridState *>() : nullptr;
}

// The album as the library grouped it, matched by title; a default album when none matches.
Album AlbumsTest::album(MainWindowFixture &fixture, const QString &title)
{
    for (const Album &candidate : fixture.dataManager()->loadedAlbums())
        if (candidate.title() == title)
            return candidate;
    return {};
}

// Joins the covers folder, artist, an underscore and album as given. Callers pass "Ana_Lima" with
// the space already replaced.
QString AlbumsTest::coverFile(const QString &artist, const QString &album) const
{
    return Paths::documentsFolder() + QStringLiteral("/MusicCovers/") + artist + QLatin1Char('_') + album
           + QStringLiteral(".jpg");
}

// With no folder chosen, the albums tab shows its message in place of the grid.
void AlbumsTest::noFolderStates()
{
    auto window = openWindow();
    QVERIFY(window);
    showTab(*window, 1);
    QTRY_VERIFY(window->item(QStringLiteral("albumsMessage"))->isVisible());
    QQuickItem *message = window->item(QStringLiteral("albumsMessage"));
    QCOMPARE(message->property("title").toString(), QStringLiteral("No Music Folder Selected"));
    QCOMPARE(message->property("iconName").toString(), QStringLiteral("folder"));
    QVERIFY(!window->item(QStringLiteral("albumGrid"))->isVisible());
    // Renders the window to the named PNG for inspection.
    window->render(QStringLiteral("albums-no-folder.png"));

    // The favourites tab has no no-folder message of its own: just its empty state.
    showTab(*window, 2);
    QTRY_VERIFY(window->item(QStringLiteral("favoritesEmpty"))->isVisible());
    QCOMPARE(window->item(QStringLiteral("favoritesEmpty"))->property("iconName").toString(),
             QStringLiteral("heart.slash"));
    QCOMPARE(window->item(QStringLiteral("favoritesEmpty"))->property("title").toString(),
             QStringLiteral("No Favorites Yet"));
}

// The scan of the empty folder has to finish before the message changes, so the wait runs up to 20
// seconds.
void AlbumsTest::emptyFolderState()
{
    auto window = openWindow();
    QVERIFY(window);
    showTab(*window, 1);
    QTRY_VERIFY_WITH_TIMEOUT(window->item(QStringLiteral("albumsMessage"))->property("title").toString()
                                 == QStringLiteral("No Songs Found"),
                             20000);
    QCOMPARE(window->item(QStringLiteral("albumsMessage"))->property("iconName").toString(),
             QStringLiteral("music.note.list"));
    QCOMPARE(window->item(QStringLiteral("albumsMessage"))->property("message").toString(),
             QStringLiteral("The chosen folder holds no supported audio files."));
    window->render(QStringLiteral("albums-empty-folder.png"));
}

// The view spans the window, and the layout gets that width less 32. So 1100 leaves 1068 (7
// columns), 500 leaves 468 (3), 300 leaves 268 (2) and 260 leaves 228 (1).
void AlbumsTest::gridColumnsFollowTheWidth_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("columns");
    QTest::newRow("main window") << 1100 << 7;
    QTest::newRow("three columns") << 500 << 3;
    QTest::newRow("two columns") << 300 << 2;
    QTest::newRow("one column") << 260 << 1;
}

void AlbumsTest::gridColumnsFollowTheWidth()
{
    QFETCH(int, windowWidth);
    QFETCH(int, columns);
    auto window = openWindow();
    QVERIFY(window);
    // All seven songs must be in before the grid is checked.
    QVERIFY(window->waitForLibrary(7));
    window->window()->setWidth(windowWidth);
    showTab(*window, 1);
    // Cell 4 is the fifth and last album, so the whole grid has been built.
    QTRY_VERIFY(window->find(QStringLiteral("albumCell_4")));
    // The layout reads the view's width, so the view must first follow the new window width.
    QTRY_COMPARE(window->item(QStringLiteral("albumsView"))->width(), double(windowWidth));

    auto *layout = window->item(QStringLiteral("albumsView"))->property("layout").value<AlbumGridLayout *>();
    QVERIFY(layout);
    QCOMPARE(layout->columnCount(), columns);
    // The layout's column width must match the pure calculation for the same room.
    const AlbumGridLayout::Columns expected = AlbumGridLayout::columnsFor(windowWidth - 32);
    QCOMPARE(layout->columnWidth(), expected.width);

    // Cells stay 120 wide, centred in their columns; the block of columns is centred in the tab.
    QQuickItem *tab = window->item(QStringLiteral("albumsView"));
    auto left = [&](int cell) {
        QQuickItem *found = window->item(QStringLiteral("albumCell_%1").arg(cell));
        return found->mapToItem(tab, QPointF(0, 0));
    };
    QCOMPARE(window->item(QStringLiteral("albumCell_0"))->width(), 120.0);
    // The first cell sits after the 16-pixel margin, the block's leading inset and half of the
    // column's spare width. In the main window that is 16 + 0 + (948 / 7 - 120) / 2, about 23.7.
    QCOMPARE(left(0).x(), 16 + expected.leadingInset + (expected.width - 120) / 2);
    if (columns > 1) {
        // Neighbouring cells are one column width plus the 20 gap apart, on the same line.
        QCOMPARE(left(1).x() - left(0).x(), expected.width + 20);
        QCOMPARE(left(1).y(), left(0).y());
    }
    // The next row starts 20 below the cells of the one before.
    if (columns < 5) {
        QCOMPARE(left(columns).x(), left(0).x());
        // The row pitch is 191: cells 171 high plus the 20 gap.
        QCOMPARE(left(columns).y() - left(0).y(), 171.0 + 20);
    }
    window->render(QStringLiteral("albums-grid-%1.png").arg(windowWidth));
}

// Cells 0 to 2 are the albums with embedded covers. Cell 3 is "ßeta", whose letter upper-cases to
// "SS".
void AlbumsTest::cellCoversStayInsideTheirCells()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(7));
    showTab(*window, 1);
    for (int cell : {0, 1, 2})
        QTRY_VERIFY(window->item(QStringLiteral("albumCell_%1").arg(cell))->property("hasCover").toBool());
    // No cover: the placeholder with the title's first letter, upper-cased.
    QVERIFY(!window->item(QStringLiteral("albumCell_3"))->property("hasCover").toBool());
    QCOMPARE(window->item(QStringLiteral("albumCell_3"))->property("letter").toString(), QStringLiteral("SS"));
    // The title shows as tagged, with its lower case kept.
    QCOMPARE(window->item(QStringLiteral("albumCell_2"))->property("title").toString(), QStringLiteral("tall tales"));

    const QImage shot = window->render(QStringLiteral("albums-grid.png"));
    // Item coordinates are scaled by the image's device pixel ratio to find the pixel.
    const qreal ratio = shot.devicePixelRatio();
    auto pixel = [&](const QString &cell, qreal x, qreal y) {
        const QPointF at = window->item(cell)->mapToScene(QPointF(x, y));
        return shot.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
    };
    const QColor red(220, 30, 30), yellow(240, 220, 20);
    // The wide cover is cropped to its square: the middle of the picture shows, both halves of it,
    // and nothing of it lies beside the cell.
    QVERIFY2(near(pixel(QStringLiteral("albumCell_1"), 10, 60), red),
             qPrintable(pixel(QStringLiteral("albumCell_1"), 10, 60).name()));
    QVERIFY2(near(pixel(QStringLiteral("albumCell_1"), 110, 60), yellow),
             qPrintable(pixel(QStringLiteral("albumCell_1"), 110, 60).name()));
    // 126 is 6 pixels past the 120-wide cell, where neither colour may appear.
    const QColor beside = pixel(QStringLiteral("albumCell_1"), 126, 60);
    QVERIFY2(!near(beside, red) && !near(beside, yellow), qPrintable(beside.name()));
    // The tall one is cut to the square as well: both halves across its whole width.
    QVERIFY(near(pixel(QStringLiteral("albumCell_2"), 10, 5), red));
    QVERIFY(near(pixel(QStringLiteral("albumCell_2"), 110, 115), yellow));
}

void AlbumsTest::overlayOpensWithTheCellCoverAndCloses()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(7));
    showTab(*window, 1);
    QTRY_VERIFY(window->item(QStringLiteral("albumCell_0"))->property("hasCover").toBool());
    AlbumGridState *grid = gridState(*window);
    QVERIFY(grid);
    QVERIFY(!grid->isOpen());

    // The cover comes from the cell: the file is no longer needed.
    QVERIFY(QFile::remove(coverFile(QStringLiteral("Ana_Lima"), QStringLiteral("Coastline"))));
    window->click(QStringLiteral("albumCell_0"));
    // Opening takes effect as soon as the click is delivered; no wait is needed.
    QVERIFY(grid->isOpen());
    QCOMPARE(grid->selectedAlbum().title(), QStringLiteral("Coastline"));
    QVERIFY(!grid->selectedCover().isEmpty());
    QTRY_VERIFY(window->find(QStringLiteral("albumDetail")));
    auto *detail = window->item(QStringLiteral("albumDetail"))->property("detail").value<AlbumDetailState *>();
    QVERIFY(detail);
    QVERIFY(detail->hasCover());
    QCOMPARE(window->item(QStringLiteral("detailTitle"))->property("text").toString(), QStringLiteral("Coastline"));
    QCOMPARE(window->item(QStringLiteral("detailArtist"))->property("text").toString(), QStringLiteral("Ana Lima"));
    // Coastline has three songs, hence the plural text.
    QCOMPARE(window->item(QStringLiteral("detailSongCount"))->property("text").toString(), QStringLiteral("3 Songs"));
    // 1 is Image.Ready.
    QTRY_COMPARE(window->item(QStringLiteral("detailCoverPicture"))->property("status").toInt(), 1);
    window->render(QStringLiteral("albums-detail.png"));

    // A single click on the bare backdrop leaves it open; a double click closes it.
    QQuickItem *overlay = window->item(QStringLiteral("albumDetail"));
    // 30 in from the overlay's left edge and 80 up from its bottom, away from the cover and the
    // list.
    const QPoint bare = overlay->mapToScene(QPointF(30, overlay->height() - 80)).toPoint();
    QTest::mouseClick(window->window(), Qt::LeftButton, {}, bare);
    // The pause lets any effect of the lone click show before the overlay is checked to be still
    // open.
    QTest::qWait(400);
    QVERIFY(grid->isOpen());
    QTest::mouseDClick(window->window(), Qt::LeftButton, {}, bare);
    QTRY_VERIFY(!grid->isOpen());
    // Closing also clears the selected cover.
    QVERIFY(grid->selectedCover().isEmpty());
    // Once it has left, the overlay is gone.
    QTRY_VERIFY(!window->find(QStringLiteral("albumDetail")));

    // The close handle closes it too; another album then brings its own cover, not this one.
    window->click(QStringLiteral("albumCell_0"));
    QTRY_VERIFY(window->find(QStringLiteral("closeHandle")));
    QTest::qWait(800);
    window->click(QStringLiteral("closeHandle"));
    QTRY_VERIFY(!grid->isOpen());
    QTRY_VERIFY(!window->find(QStringLiteral("albumDetail")));
    // Cell 3, "ßeta", has no cover, so the selection carries an empty cover and not Coastline's.
    window->click(QStringLiteral("albumCell_3"));
    QVERIFY(grid->isOpen());
    QCOMPARE(grid->selectedAlbum().title(), QStringLiteral("ßeta"));
    QVERIFY(grid->selectedCover().isEmpty());
}

// Returns null if the library never reaches the given count, cell 0 never appears, or the track
// rows never appear. qWaitFor gives up after its default five seconds.
std::unique_ptr<MainWindowFixture> AlbumsTest::openFirstAlbum(int songCount)
{
    auto window = openWindow();
    if (!window || !window->waitForLibrary(songCount))
        return nullptr;
    showTab(*window, 1);
    if (!QTest::qWaitFor([&] { return window->find(QStringLiteral("albumCell_0")); }))
        return nullptr;
    window->click(QStringLiteral("albumCell_0"));
    // trackRow_2 is the third row, so all three of Coastline's tracks are in.
    if (!QTest::qWaitFor([&] { return window->find(QStringLiteral("trackRow_2")); }))
        return nullptr;
    return window;
}

void AlbumsTest::trackListClickRule()
{
    auto window = openFirstAlbum(7);
    QVERIFY(window);
    QTest::qWait(800);

    // Album order, numbered from 1 whatever the track tags say.
    const Album coastline = album(*window, QStringLiteral("Coastline"));
    QCOMPARE(coastline.songs().size(), 3);
    QStringList titles;
    for (int row = 0; row < 3; ++row)
        titles << window->item(QStringLiteral("trackRow_%1").arg(row))->property("title").toString();
    // Track order is Harbour (1), Tide (2), Lighthouse (3), although a2.mp3, Tide, was written
    // first.
    QCOMPARE(titles, (QStringList{QStringLiteral("Harbour"), QStringLiteral("Tide"), QStringLiteral("Lighthouse")}));
    QCOMPARE(window->item(QStringLiteral("trackRow_0"))->property("numberText").toString(), QStringLiteral("1"));
    // Tide lasts 187.4 seconds, shown as 3:07 with the fraction dropped.
    QCOMPARE(window->item(QStringLiteral("trackRow_1"))->property("durationText").toString(), QStringLiteral("3:07"));

    // Another row: the album becomes the queue, in album order, and the song plays.
    window->click(QStringLiteral("trackRow_1"));
    // A row that is not current replaces the queue with the album's songs and plays from that row,
    // here index 1.
    QVERIFY(window->player.isPlaying());
    QCOMPARE(window->player.currentPlaylist(), coastline.songs());
    QCOMPARE(window->player.currentIndex(), 1);
    QCOMPARE(window->player.currentSong()->title(), QStringLiteral("Tide"));
    // The click stays in the overlay: the cell underneath is not opened.
    QCOMPARE(gridState(*window)->selectedAlbum().title(), QStringLiteral("Coastline"));
    // Only the playing row is marked current, and its waveform shows.
    QTRY_VERIFY(window->item(QStringLiteral("trackRow_1"))->property("isCurrent").toBool());
    QVERIFY(!window->item(QStringLiteral("trackRow_0"))->property("isCurrent").toBool());
    QTRY_VERIFY(
        window->item(QStringLiteral("trackRow_1"))->findChild<QQuickItem *>(QStringLiteral("waveform"))->isVisible());
    window->render(QStringLiteral("albums-detail-playing.png"));

    // The current row pauses and resumes and leaves the queue alone.
    window->click(QStringLiteral("trackRow_1"));
    QVERIFY(!window->player.isPlaying());
    QTRY_VERIFY(
        !window->item(QStringLiteral("trackRow_1"))->findChild<QQuickItem *>(QStringLiteral("waveform"))->isVisible());
    QVERIFY(window->item(QStringLiteral("trackRow_1"))->property("isCurrent").toBool());
    // The second click resumes with the same queue.
    window->click(QStringLiteral("trackRow_1"));
    QVERIFY(window->player.isPlaying());
    QCOMPARE(window->player.currentPlaylist(), coastline.songs());

    // Another row while playing.
    window->click(QStringLiteral("trackRow_2"));
    QCOMPARE(window->player.currentIndex(), 2);
    QCOMPARE(window->player.currentSong()->title(), QStringLiteral("Lighthouse"));
    QCOMPARE(window->player.currentPlaylist(), coastline.songs());
}

// ßeta has no embedded picture, so the detail keeps the placeholder with "SS", and its single song
// gives "1 Song".
void AlbumsTest::overlayWithoutCover()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(7));
    showTab(*window, 1);
    QTRY_VERIFY(window->find(QStringLiteral("albumCell_3")));
    window->click(QStringLiteral("albumCell_3"));
    QTRY_VERIFY(window->find(QStringLiteral("albumDetail")));
    auto *detail = window->item(QStringLiteral("albumDetail"))->property("detail").value<AlbumDetailState *>();
    QVERIFY(!detail->hasCover());
    QCOMPARE(detail->placeholderLetter(), QStringLiteral("SS"));
    QCOMPARE(window->item(QStringLiteral("detailSongCount"))->property("text").toString(), QStringLiteral("1 Song"));
    // Waits 200 ms and checks again, so a late cover would have shown up.
    QTest::qWait(200);
    QVERIFY(!detail->hasCover());
    window->render(QStringLiteral("albums-detail-placeholder.png"));
}

// The detail shows the cover fitted whole, where the cell cropped it.
void AlbumsTest::wideCoverIsShownWholeInTheDetail()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(7));
    showTab(*window, 1);
    QTRY_VERIFY(window->find(QStringLiteral("albumCell_1")));
    QTRY_VERIFY(window->item(QStringLiteral("albumCell_1"))->property("hasCover").toBool());
    window->click(QStringLiteral("albumCell_1"));
    QTRY_VERIFY(window->find(QStringLiteral("detailCoverPicture")));
    QTRY_COMPARE(window->item(QStringLiteral("detailCoverPicture"))->property("status").toInt(), 1);
    // Whole, at the frame's width, with empty bands above and below.
    QQuickItem *picture = window->item(QStringLiteral("detailCoverPicture"));
    // The 128 × 64 picture scaled to the 280 frame's width is 280 × 140, leaving bands above and
    // below.
    QCOMPARE(picture->property("paintedWidth").toDouble(), 280.0);
    QCOMPARE(picture->property("paintedHeight").toDouble(), 140.0);
    window->render(QStringLiteral("albums-detail-wide-cover.png"));
}

void AlbumsTest::scrolledCellKeepsItsCachedCover()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(7));
    // At 260 wide only one column remains (228 of room). Five rows of 191 need more than the
    // window's 420, so scrolling to the end removes cell 0.
    window->window()->resize(260, 420);
    showTab(*window, 1);
    QTRY_VERIFY(window->find(QStringLiteral("albumCell_0")));
    QTRY_VERIFY(window->item(QStringLiteral("albumCell_0"))->property("hasCover").toBool());

    // The file goes; the cell, built again after scrolling out and back, still shows its cover.
    QVERIFY(QFile::remove(coverFile(QStringLiteral("Ana_Lima"), QStringLiteral("Coastline"))));
    auto *grid = qobject_cast<QQuickItem *>(window->find(QStringLiteral("albumGrid")));
    QVERIFY(grid);
    // Scrolls the grid to its end through its QML method, so cell 0 is destroyed, and then back,
    // so it is built anew.
    QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtEnd"));
    QTRY_VERIFY(!window->find(QStringLiteral("albumCell_0")));
    QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtBeginning"));
    QTRY_VERIFY(window->find(QStringLiteral("albumCell_0")));
    // The cached image is there as the cell is made; no read was needed.
    QVERIFY(!window->item(QStringLiteral("albumCell_0"))->property("coverSource").toUrl().isEmpty());
    // hasCover may follow a moment after the cell is made, hence the wait.
    QTRY_VERIFY(window->item(QStringLiteral("albumCell_0"))->property("hasCover").toBool());
}

// A rescan while an album is open: the header's count and the track list show the album as the
// library now holds it, and an album that is gone closes.
void AlbumsTest::rescanKeepsHeaderAndListTogether()
{
    // The copied folder holds four songs: Coastline's three and Wide Open's one.
    auto window = openFirstAlbum(4);
    QVERIFY(window);
    AlbumGridState *grid = gridState(*window);
    QCOMPARE(grid->selectedAlbum().title(), QStringLiteral("Coastline"));

    // Reads the titles row by row from the model the track list shows.
    const auto titles = [&] {
        QStringList shown;
        auto *tracks = window->item(QStringLiteral("trackList"))->property("tracks").value<QAbstractItemModel *>();
        for (int row = 0; tracks && row < tracks->rowCount(); ++row)
            shown << tracks->index(row, 0).data(SongListModel::TitleRole).toString();
        return shown;
    };
    // The header text must equal the count text for the list's current row count, in the window's
    // language.
    const auto headerAndListAgree = [&] {
        const int rows = window->item(QStringLiteral("trackList"))->property("count").toInt();
        QCOMPARE(window->item(QStringLiteral("detailSongCount"))->property("text").toString(),
                 AlbumDetailState::songCountText(&window->localization, rows));
    };
    headerAndListAgree();
    QCOMPARE(titles(), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Tide"), QStringLiteral("Lighthouse")}));

    // A track is deleted and another joins the album.
    QVERIFY(QFile::remove(m_rescanFolder + QStringLiteral("/a2.mp3")));
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("Undertow");
    tags.artist = QStringLiteral("Ana Lima");
    tags.album = QStringLiteral("Coastline");
    tags.track = QStringLiteral("4");
    QString error;
    QVERIFY2(AudioFixtures::makeAudio(m_rescanFolder + QStringLiteral("/a4.mp3"), tags, 1.0, &error), qPrintable(error));
    DataManager *library = window->dataManager();
    const auto holds = [library](const QString &title) {
        const QList<Song> songs = library->loadedSongs();
        return std::any_of(songs.begin(), songs.end(), [&](const Song &song) { return song.title() == title; });
    };
    // Forces a rescan; the wait of up to 20 seconds covers the whole scan.
    library->forceRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(holds(QStringLiteral("Undertow")) && !holds(QStringLiteral("Tide")), 20000);
    QVERIFY(grid->isOpen());
    // The open album now lists Harbour, Lighthouse and the new Undertow, in track order.
    QTRY_COMPARE(titles(), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Lighthouse"), QStringLiteral("Undertow")}));
    headerAndListAgree();
    window->render(QStringLiteral("albums-detail-after-rescan.png"));

    // The album's files all go: nothing is left to show, and the overlay closes.
    QTRY_COMPARE(library->scanStatusKind(), ScanStatus::Idle);
    // These are the album's three remaining files; with them gone, Coastline no longer exists in
    // the library.
    for (const char *name : {"a1.mp3", "a3.mp3", "a4.mp3"})
        QVERIFY(QFile::remove(m_rescanFolder + u'/' + QLatin1String(name)));
    library->forceRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(!holds(QStringLiteral("Harbour")), 20000);
    QTRY_VERIFY(!grid->isOpen());
    QTRY_VERIFY(!window->find(QStringLiteral("albumDetail")));
}

// While the overlay is open, clicks and the wheel over it must never reach the grid beneath.
void AlbumsTest::overlayTakesEveryButtonAndTheWheel()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(7));
    // Two columns in a low window: the grid is taller than the tab and scrolls.
    window->window()->resize(400, 600);
    showTab(*window, 1);
    auto *grid = qobject_cast<QQuickItem *>(window->find(QStringLiteral("albumGrid")));
    QVERIFY(grid);
    // The content must be more than 40 taller than the grid, so a scroll can be seen.
    QTRY_VERIFY(grid->property("contentHeight").toDouble() > grid->height() + 40);
    const double top = grid->property("contentY").toDouble();
    const QPointF middle = grid->mapToScene(QPointF(grid->width() / 2, grid->height() / 2));
    // Without the overlay the wheel scrolls the grid.
    window->wheel(middle, -120);
    QTRY_VERIFY(grid->property("contentY").toDouble() > top);
    QTRY_VERIFY(!grid->property("moving").toBool());
    // Where the grid came to rest; it must stay there while the overlay is open.
    const double rest = grid->property("contentY").toDouble();

    window->click(QStringLiteral("albumCell_0"));
    AlbumGridState *state = gridState(*window);
    QVERIFY(state->isOpen());
    QTRY_VERIFY(window->find(QStringLiteral("albumDetail")));
    QQuickItem *slot = window->item(QStringLiteral("albumOverlay"));
    // The overlay has slid into place and faded in fully before any input is sent.
    QTRY_VERIFY(qAbs(slot->y()) < 0.5 && slot->opacity() == 1.0);

    // Bare backdrop, the cover, the track list and the close handle, all over the grid.
    QQuickItem *overlay = window->item(QStringLiteral("albumDetail"));
    const auto inside = [&](const QString &name, qreal x, qreal y) {
        QQuickItem *item = window->item(name);
        return item->mapToScene(QPointF(x, y));
    };
    QQuickItem *handle = window->item(QStringLiteral("closeHandle"));
    const QList<std::pair<QString, QPointF>> spots = {
        // Above the album's row, at the middle of the grid.
        {QStringLiteral("backdrop"), QPointF(middle.x(), overlay->mapToScene(QPointF(0, 30)).y())},
        {QStringLiteral("cover"), inside(QStringLiteral("detailCover"), 240, 140)},
        {QStringLiteral("close handle"), inside(QStringLiteral("closeHandle"), handle->width() / 2, handle->height() / 2)},
    };
    for (const auto &[name, at] : spots) {
        // Each spot lies over the grid, so input leaking through would land on it.
        QVERIFY2(grid->contains(grid->mapFromScene(at)), qPrintable(name));
        // inputReachingBeneath must return an empty string for each spot, and the same album must
        // stay open.
        QCOMPARE(window->inputReachingBeneath(at, grid), QString());
        QVERIFY(state->isOpen());
        QCOMPARE(state->selectedAlbum().title(), QStringLiteral("Coastline"));
    }
    // The track list's rows take the wheel for themselves; nothing reaches the grid.
    window->wheel(inside(QStringLiteral("trackRow_1"), 40, 10), -360);
    QTest::qWait(300);
    QCOMPARE(grid->property("contentY").toDouble(), rest);
    QVERIFY(state->isOpen());
}

void AlbumsTest::favoritesListAndEmptyState()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(7));
    showTab(*window, 2);
    // With no favourites yet, the empty state shows and the list is hidden.
    QTRY_VERIFY(window->item(QStringLiteral("favoritesEmpty"))->isVisible());
    QVERIFY(!window->item(QStringLiteral("favoritesList"))->isVisible());
    QCOMPARE(window->item(QStringLiteral("favoritesEmpty"))->property("message").toString(),
             QStringLiteral("Click the heart of a song to add it here."));
    window->render(QStringLiteral("favorites-empty.png"));

    // Marked in another order than the library's; listed in the library's.
    const QList<Song> library = window->dataManager()->loadedSongs();
    // Library songs 5 and then 1 are marked; the rows come out as 1, then 5.
    window->favorites.addToFavorites(library.at(5).filePath(), library.at(5).title());
    window->favorites.addToFavorites(library.at(1).filePath(), library.at(1).title());
    QTRY_VERIFY(window->item(QStringLiteral("favoritesList"))->isVisible());
    QTRY_VERIFY(window->find(QStringLiteral("favoriteRow_1")));
    QCOMPARE(window->item(QStringLiteral("favoriteRow_0"))->property("title").toString(), library.at(1).title());
    QCOMPARE(window->item(QStringLiteral("favoriteRow_1"))->property("title").toString(), library.at(5).title());

    // One more while the tab is shown: it appears in its library place.
    window->favorites.addToFavorites(library.at(3).filePath(), library.at(3).title());
    QTRY_VERIFY(window->find(QStringLiteral("favoriteRow_2")));
    QTRY_VERIFY(window->find(QStringLiteral("favoriteRow_1"))
                && window->find(QStringLiteral("favoriteRow_1"))->property("title").toString()
                       == library.at(3).title());
    // The favourites in library order: the queue a row click must start.
    const QList<Song> favorites{library.at(1), library.at(3), library.at(5)};

    // A click queues the favourites only.
    window->click(QStringLiteral("favoriteRow_2"));
    QVERIFY(window->player.isPlaying());
    QCOMPARE(window->player.currentPlaylist(), favorites);
    QCOMPARE(window->player.currentIndex(), 2);
    QTRY_VERIFY(window->item(QStringLiteral("favoriteRow_2"))->property("isCurrent").toBool());
    window->render(QStringLiteral("favorites-list.png"));

    // Unmarking the playing song removes its row; playback goes on. The last one gone: empty again.
    window->favorites.removeFromFavorites(library.at(5).filePath(), library.at(5).title());
    QTRY_VERIFY(!window->find(QStringLiteral("favoriteRow_2")));
    QVERIFY(window->player.isPlaying());
    window->favorites.removeFromFavorites(library.at(1).filePath(), library.at(1).title());
    window->favorites.removeFromFavorites(library.at(3).filePath(), library.at(3).title());
    QTRY_VERIFY(window->item(QStringLiteral("favoritesEmpty"))->isVisible());
}

// Renders the grid, the detail and the favourites in both languages and two themes. Two favourites
// are marked first, so the list has rows.
void AlbumsTest::themesAndLanguages()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(window->waitForLibrary(7));
    const QList<Song> library = window->dataManager()->loadedSongs();
    window->favorites.addToFavorites(library.at(0).filePath(), library.at(0).title());
    window->favorites.addToFavorites(library.at(6).filePath(), library.at(6).title());
    MainViewController *main = window->controller();
    // The index of the first built-in theme that reports itself dark; theme 0 is named the light
    // one in the file suffix.
    const int dark = AppTheme::builtInThemes().indexOf(*std::find_if(
        AppTheme::builtInThemes().begin(), AppTheme::builtInThemes().end(), [](const AppTheme &t) { return t.isDark(); }));

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        window->localization.setLanguage(language);
        for (int theme : {0, dark}) {
            main->chooseTheme(theme);
            // For example "zh-Hans-dark", naming this pass's files.
            const QString suffix = language + QLatin1Char('-') + (theme == 0 ? QStringLiteral("light") : QStringLiteral("dark"));
            showTab(*window, 1);
            QTRY_VERIFY(window->find(QStringLiteral("albumCell_0")));
            QTRY_VERIFY(window->item(QStringLiteral("albumCell_0"))->property("hasCover").toBool());
            window->render(QStringLiteral("albums-grid-%1.png").arg(suffix));
            window->click(QStringLiteral("albumCell_0"));
            QTRY_VERIFY(window->find(QStringLiteral("trackRow_0")));
            // Only the Chinese count is checked here: Coastline's three songs.
            if (language == QStringLiteral("zh-Hans"))
                QCOMPARE(window->item(QStringLiteral("detailSongCount"))->property("text").toString(),
                         QStringLiteral("3 首歌曲"));
            window->render(QStringLiteral("albums-detail-%1.png").arg(suffix));
            // The detail is closed through the grid state, and its removal is awaited before the
            // tab changes.
            gridState(*window)->closeAlbumDetail();
            QTRY_VERIFY(!window->find(QStringLiteral("albumDetail")));
            showTab(*window, 2);
            QTRY_VERIFY(window->find(QStringLiteral("favoriteRow_1")));
            window->render(QStringLiteral("favorites-%1.png").arg(suffix));
        }
    }
    // The empty state in Chinese and the dark theme.
    window->favorites.removeFromFavorites(library.at(0).filePath(), library.at(0).title());
    window->favorites.removeFromFavorites(library.at(6).filePath(), library.at(6).title());
    QTRY_VERIFY(window->item(QStringLiteral("favoritesEmpty"))->isVisible());
    QCOMPARE(window->item(QStringLiteral("favoritesEmpty"))->property("title").toString(), QStringLiteral("还没有喜欢的歌曲"));
    window->render(QStringLiteral("favorites-empty-zh-Hans-dark.png"));
}

QTEST_MAIN(AlbumsTest)
#include "tst_albums.moc"
