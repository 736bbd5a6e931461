// The album and favourites views' decisions: the grid's adaptive columns, the placeholder letter,
// the count and number texts, the cover cache and the cover shapes, and the song models that
// filter the library's one song list (an album's tracks; the favourites) under the views' song rows.
#include "AlbumDetailState.h"
#include "AlbumGridLayout.h"
#include "AlbumGridState.h"
#include "CoverImageCache.h"
#include "CoverImageLoader.h"
#include "CoverImageProvider.h"
#include "FavoriteSongsManager.h"
#include "IntegerFormat.h"
#include "LibraryListModels.h"
#include "LibraryRefreshState.h"
#include "LibraryTabState.h"
#include "LocalizationManager.h"
#include "Paths.h"
#include "SongListController.h"
#include "SongProxyModels.h"
#include "SongRowsModel.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// Builds a library record with the artist "Artist", year 2020, genre "Pop" and the default cover
// fixed, so only title, album, track, path and length vary between records. The 61-second default
// is why a duration text of "1:01" is expected further down.
Song song(const QString &title, const QString &album, qint64 track, const QString &path, double seconds = 61)
{
    return Song(title, QStringLiteral("Artist"), album, track, 2020, QStringLiteral("Pop"), seconds, path,
                Song::defaultCover);
}

// Ten songs of three albums, in "scan" order; the album "B" tracks come in reverse.
QList<Song> library()
{
    QList<Song> songs;
    // Indices 0 to 3 go to "A", 4 to 6 to "B" and 7 to 9 to "C". Each path "/music/<i>.mp3" is
    // distinct, and the reload checks below match records by that file path.
    for (int i = 0; i < 10; ++i) {
        const QString album = i < 4 ? QStringLiteral("A") : i < 7 ? QStringLiteral("B") : QStringLiteral("C");
        // For "B" the track is 7 - i, so songs 4, 5 and 6 get tracks 3, 2 and 1. The other albums
        // keep i as their track number.
        const qint64 track = album == QStringLiteral("B") ? 7 - i : i;
        songs << song(QStringLiteral("Song %1").arg(i), album, track, QStringLiteral("/music/%1.mp3").arg(i));
    }
    return songs;
}

// The album as the library groups it: the songs of one album name, sorted by track number.
Album albumOf(const QList<Song> &songs, const QString &name)
{
    // Collects the songs of the named album in list order; a name that matches nothing gives an
    // album with no tracks.
    QList<Song> tracks;
    for (const Song &s : songs)
        if (s.album() == name)
            tracks << s;
    // The sort is stable, so songs with equal track numbers keep their list order. For "B" it
    // yields Song 6, Song 5, Song 4.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const Song &a, const Song &b) { return a.trackNumber() < b.trackNumber(); });
    return Album(name, QStringLiteral("Artist"), Song::defaultCover, tracks);
}

// Reads the songs back through SongListController::songsOf, so the titles come out in whatever row
// order the model presents.
QStringList titles(const QAbstractItemModel &model)
{
    QStringList out;
    for (const Song &s : SongListController::songsOf(model))
        out << s.title();
    return out;
}

} // namespace

// Checks the album and favourites logic without a window: plain functions and state objects are
// called directly, and the song models are chained by hand.
class AlbumLogicTest : public QObject
{
    Q_OBJECT

private slots:
    // One test environment is made before the first test function and kept until the test object
    // goes, so every test function shares it.
    void initTestCase() { m_environment = std::make_unique<TestEnvironment>(); }

    // Each row gives the width offered and the expected column count, column width and leading
    // inset. From the rows, a column is 120 to 160 wide with 20 between columns, and a lone column
    // never exceeds its room.
    void gridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<double>("inset");
        QTest::newRow("nothing offered") << 0.0 << 1 << 0.0 << 0.0;
        QTest::newRow("narrower than a column") << 100.0 << 1 << 100.0 << 0.0;
        QTest::newRow("one minimum column") << 120.0 << 1 << 120.0 << 0.0;
        // 259 fits only one 120 column, since two need 260. That column is held at 160 and
        // centred: (259 - 160) / 2 = 49.5.
        QTest::newRow("one column held at 160, centred") << 259.0 << 1 << 160.0 << 49.5;
        QTest::newRow("two minimum columns") << 260.0 << 2 << 120.0 << 0.0;
        // Two columns at 160 take 2 × 160 + 20 = 340, leaving (399 - 340) / 2 = 29.5 on the
        // leading side.
        QTest::newRow("two held at 160") << 399.0 << 2 << 160.0 << 29.5;
        QTest::newRow("three minimum columns") << 400.0 << 3 << 120.0 << 0.0;
        // Four columns need 4 × 120 + 60 = 540 and five would need 680, so the spare room widens
        // the four: (560 - 60) / 4 = 125.
        QTest::newRow("four widened") << 560.0 << 4 << 125.0 << 0.0;
        // Seven columns take 7 × 120 + 6 × 20 = 960 of 1068, and eight would take 1100. Each
        // column is therefore the room less six gaps, divided by seven: about 135.4.
        QTest::newRow("main window") << 1068.0 << 7 << (1068.0 - 120.0) / 7 << 0.0;
        // A NaN width gives one column of width 0 and no inset.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1 << 0.0 << 0.0;
    }
    void gridColumns()
    {
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(double, columnWidth);
        QFETCH(double, inset);
        const AlbumGridLayout::Columns columns = AlbumGridLayout::columnsFor(width);
        QCOMPARE(columns.count, count);
        QCOMPARE(columns.width, columnWidth);
        QCOMPARE(columns.leadingInset, inset);
        // Never wider than the room, never narrower than the minimum while there is room for it.
        if (std::isfinite(width) && width >= AlbumGridLayout::minimumColumnWidth) {
            // The 1e-9 slack absorbs rounding from the division, as in the seven-column row, where
            // 7 × (948 / 7) + 120 should come back to 1068.
            QVERIFY(columns.count * columns.width + (columns.count - 1) * 20 <= width + 1e-9);
            QVERIFY(columns.width >= 120 && columns.width <= 160);
        }
    }

    // The letter is the title's first visible character upper-cased, which may be more than one
    // code unit. "ß" upper-cases to "SS", a combining accent stays with its base letter, and a
    // character outside the basic plane keeps both halves of its surrogate pair.
    void initialLetter_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("letter");
        QTest::newRow("lower case") << "blue" << "B";
        QTest::newRow("sharp s becomes two letters") << "ßeta" << "SS";
        QTest::newRow("accented") << "été" << "É";
        QTest::newRow("combining mark stays with its letter") << QStringLiteral("e\u0301t") << QStringLiteral("E\u0301");
        QTest::newRow("Chinese") << "叶惠美" << "叶";
        QTest::newRow("outside the basic plane") << QStringLiteral("\U0001D11Em") << QStringLiteral("\U0001D11E");
        // An empty title gives an empty letter.
        QTest::newRow("empty") << "" << "";
    }
    void initialLetter()
    {
        QFETCH(QString, title);
        QFETCH(QString, letter);
        QCOMPARE(AlbumGridState::initialLetter(title), letter);
    }

    // "%lld Songs" is the album header's key and "scan_completed" the refresh button's. Each row
    // names the language whose table is loaded.
    void countTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");

        // Every text of the shipped tables that counts songs.
        QTest::newRow("album: one") << "en" << "%lld Songs" << qint64(1) << "1 Song";
        // Zero and negative counts take the plural form too; only 1 picks the singular.
        QTest::newRow("album: none") << "en" << "%lld Songs" << qint64(0) << "0 Songs";
        QTest::newRow("album: two") << "en" << "%lld Songs" << qint64(2) << "2 Songs";
        QTest::newRow("album: twenty-one") << "en" << "%lld Songs" << qint64(21) << "21 Songs";
        QTest::newRow("album: minus one") << "en" << "%lld Songs" << qint64(-1) << "-1 Songs";
        QTest::newRow("scan: one") << "en" << "scan_completed" << qint64(1) << "Scan completed: 1 song";
        QTest::newRow("scan: many") << "en" << "scan_completed" << qint64(1200) << "Scan completed: 1200 songs";
        // Chinese has no plural: one text for every number.
        QTest::newRow("album: one, Chinese") << "zh-Hans" << "%lld Songs" << qint64(1) << "1 首歌曲";
        QTest::newRow("album: many, Chinese") << "zh-Hans" << "%lld Songs" << qint64(3) << "3 首歌曲";
        QTest::newRow("scan: one, Chinese") << "zh-Hans" << "scan_completed" << qint64(1) << "扫描完成：1 首歌曲";
    }
    // The album header and the refresh button's completed text both count through the tables.
    void countTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        // The manager is offered only the row's language and then switched to it, so the lookups
        // below read that language's table.
        LocalizationManager localization(QStringList{language});
        localization.setLanguage(language);
        // Adapts the manager to the plain lookup function that the refresh state's text method
        // takes.
        const auto lookup = [&localization](const QString &k) { return localization.localizedString(k); };
        // The album key goes through AlbumDetailState::songCountText. Any other key is the scan
        // text, built from a completed scan state at full progress with the row's count.
        if (key == QStringLiteral("%lld Songs"))
            QCOMPARE(AlbumDetailState::songCountText(&localization, count), expected);
        else
            QCOMPARE(LibraryRefreshState::forScan(ScanStatus::Completed, 1.0, count, true).text(lookup), expected);
        // A table without the form for one uses its only form.
        const auto withoutSingular = [&](const QString &k) {
            // Answers the singular key with the key itself and every other key from the table,
            // standing for a table that lacks the singular form.
            return k == IntegerFormat::singularKey(key) ? k : localization.localizedString(k);
        };
        // With that lookup, formatting 1 through applyCount must give the same text as formatting
        // 1 with the general key's text directly.
        QCOMPARE(IntegerFormat::applyCount(withoutSingular, key, 1),
                 IntegerFormat::apply(localization.localizedString(key), 1));
    }

    // Switching the language on one manager changes the texts at once; no new manager is needed.
    void countAndNumberTexts()
    {
        LocalizationManager localization(QStringList{QStringLiteral("en")});
        localization.setLanguage(QStringLiteral("en"));
        QCOMPARE(AlbumDetailState::songCountText(&localization, 12), QStringLiteral("12 Songs"));
        QCOMPARE(AlbumDetailState::songCountText(&localization, 1), QStringLiteral("1 Song"));
        // Track numbers are plain digits in both languages.
        QCOMPARE(AlbumTracksModel::numberText(&localization, 3), QStringLiteral("3"));
        localization.setLanguage(QStringLiteral("zh-Hans"));
        QCOMPARE(AlbumDetailState::songCountText(&localization, 12), QStringLiteral("12 首歌曲"));
        QCOMPARE(AlbumDetailState::songCountText(&localization, 1), QStringLiteral("1 首歌曲"));
        QCOMPARE(AlbumTracksModel::numberText(&localization, 10), QStringLiteral("10"));
        // Without a table the key itself is the format.
        QCOMPARE(AlbumDetailState::songCountText(nullptr, 0), QStringLiteral("0 Songs"));
    }

    // A grid cell's cover is handed to the selection as an image URL. The grid keeps a copy of its
    // own, so the cell can release its image without the open album losing its cover.
    void selectionHandsOverTheCellCover()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        // put stores the image in the provider and returns the URL that names it; heldCount below
        // counts such stored images.
        const QUrl cell = CoverImageProvider::put(image);
        const Album first(QStringLiteral("A"), QStringLiteral("X"), Song::defaultCover, {});
        const Album second(QStringLiteral("B"), QStringLiteral("X"), Song::defaultCover, {});

        AlbumGridState grid;
        QSignalSpy opened(&grid, &AlbumGridState::selectionChanged);
        // The cell's URL is passed with an extra "/0.06" path part appended, and the selection
        // still resolves to the same picture.
        grid.selectAlbum(first, QUrl(cell.toString() + QStringLiteral("/0.06")));
        QVERIFY(grid.isOpen());
        QCOMPARE(grid.selectedAlbum(), first);
        // A copy of its own, which outlives the cell's.
        QVERIFY(!grid.selectedCover().isEmpty());
        QVERIFY(grid.selectedCover() != cell);
        // The cell's image is released before the copy is read, which shows the copy does not
        // depend on it.
        CoverImageProvider::release(cell);
        QCOMPARE(CoverImageProvider::image(grid.selectedCover()).pixelColor(0, 0), QColor(Qt::red));

        grid.closeAlbumDetail();
        QVERIFY(!grid.isOpen());
        QVERIFY(grid.selectedAlbum().title().isEmpty());
        QVERIFY(grid.selectedCover().isEmpty());
        // What the leaving overlay still draws.
        QCOMPARE(grid.shownAlbum(), first);

        // Another album whose cell has no cover yet: no cover, never the previous one.
        const qsizetype held = CoverImageProvider::heldCount();
        grid.selectAlbum(second, QUrl());
        QCOMPARE(grid.selectedAlbum(), second);
        QVERIFY(grid.selectedCover().isEmpty());
        // Selecting another album drops one held image. The copy made for the first album
        // therefore lives on through the close and is released only by the next selection.
        QCOMPARE(CoverImageProvider::heldCount(), held - 1);
        // One signal per change: the first selection, the close and the second selection.
        QCOMPARE(opened.count(), 3);
    }

    // A 200 × 100 cover is twice as wide as it is high, which makes the fitted and filled shapes
    // differ.
    void coverShapes()
    {
        QImage wide(200, 100, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        // Fitted: the whole picture at the frame's width, with the bands left out.
        QCOMPARE(CoverImageProvider::fitted(wide, QSize(280, 280), 12.0 / 280).size(), QSize(280, 140));
        // Filled: cropped to the square, so a wide cover never spills out of its cell.
        QCOMPARE(CoverImageProvider::filled(wide, QSize(240, 240), 8.0 / 120).size(), QSize(240, 240));
        // One held image, drawn several ways.
        QCOMPARE(CoverImageProvider::variant(QUrl(QStringLiteral("image://covers/12/0.5")), 0, QStringLiteral("blur")),
                 QUrl(QStringLiteral("image://covers/12/0/blur")));
        // An empty source gives an empty variant.
        QVERIFY(CoverImageProvider::variant(QUrl(), 0, QStringLiteral("fit")).isEmpty());
        // The backdrop is drawn at the requested size whatever the picture's shape. Since the
        // picture is all blue, its centre stays fully blue after blurring.
        const QImage blurred = CoverImageProvider::blurredBackdrop(wide, QSize(320, 200));
        QCOMPARE(blurred.size(), QSize(320, 200));
        QCOMPARE(blurred.pixelColor(160, 100).blue(), 255);
    }

    void cachedCoverIsNotReadAgain()
    {
        // Empties the cover cache first, so nothing cached by an earlier test answers these reads.
        CoverImageCache::clear();
        // The covers folder under Documents, where the reader looks a cover up by its file name.
        const QString folder = Paths::documentsFolder() + QStringLiteral("/MusicCovers");
        QVERIFY(QDir().mkpath(folder));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString name = QStringLiteral("Someone_Cached.jpg");
        QVERIFY(image.save(folder + QLatin1Char('/') + name, "JPG"));

        QObject context;
        QImage first;
        const QSizeF cell(120, 120);
        // readCached returns true when it takes on the read; the decoded image reaches the
        // callback afterwards.
        QVERIFY(CoverImageLoader::readCached(name, cell, false, &context,
                                             [&](const DecodedCover &got) { first = got.image; }));
        // Decoded off the main thread, handed back later.
        QVERIFY(first.isNull());
        // QTRY_VERIFY spins the event loop until the callback has delivered the image, which keeps
        // the file's 40 × 20 size.
        QTRY_VERIFY(!first.isNull());
        QCOMPARE(first.size(), QSize(40, 20));

        // The file is gone; the cached image still comes, at once.
        QVERIFY(QFile::remove(folder + QLatin1Char('/') + name));
        QImage second;
        // The read is still accepted with no file, and the image is delivered before readCached
        // returns, as the plain comparison right after shows.
        QVERIFY(CoverImageLoader::readCached(name, cell, false, &context,
                                             [&](const DecodedCover &got) { second = got.image; }));
        QCOMPARE(second.size(), QSize(40, 20));
        // The plain read still looks at the file.
        QVERIFY(!CoverImageLoader::read(name, cell, false, &context, [](const DecodedCover &) {}));
        // The default cover is never read nor cached.
        QVERIFY(!CoverImageLoader::readCached(Song::defaultCover, cell, false, &context, [](const DecodedCover &) {}));
    }

    // Each AlbumDetailState gets its album, and perhaps a handed-over cover, before classBegin and
    // componentComplete are called, the way a QML object is finished.
    void detailCoverIsHandedOverOrRead()
    {
        CoverImageCache::clear();
        const QString folder = Paths::documentsFolder() + QStringLiteral("/MusicCovers");
        QVERIFY(QDir().mkpath(folder));
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        // A 30 × 30 cover saved under the name the "read" album gives; "A_Gone.jpg" is never
        // written.
        QVERIFY(image.save(folder + QStringLiteral("/A_Read.jpg"), "JPG"));
        const Album read(QStringLiteral("read"), QStringLiteral("A"), QStringLiteral("A_Read.jpg"), {});
        const Album gone(QStringLiteral("gone"), QStringLiteral("A"), QStringLiteral("A_Gone.jpg"), {});

        // Nothing handed over: the placeholder, then the file's picture.
        AlbumDetailState reading;
        reading.setAlbum(read);
        reading.classBegin();
        reading.componentComplete();
        // Right after completion there is no cover yet. The file is read asynchronously, and the
        // result arrives through the event loop.
        QVERIFY(!reading.hasCover());
        QTRY_VERIFY(reading.hasCover());
        QCOMPARE(CoverImageProvider::image(reading.coverSource()).size(), QSize(30, 30));
        // The fitted source is the same held image with "/fit" as its last path part.
        QVERIFY(reading.fittedCoverSource().toString().endsWith(QStringLiteral("/fit")));

        // Handed over: shown at once, though its file does not exist.
        AlbumDetailState handed;
        handed.setAlbum(gone);
        // The handed-over image is the 30 × 30 one put into the provider, not read from any file.
        handed.setPreloadedCover(CoverImageProvider::put(image));
        handed.classBegin();
        handed.componentComplete();
        QVERIFY(handed.hasCover());

        // Neither handed over nor on disk: the placeholder stays.
        AlbumDetailState missing;
        missing.setAlbum(gone);
        missing.classBegin();
        missing.componentComplete();
        // Waits 50 ms, so a read, had one been started, would have had time to deliver.
        QTest::qWait(50);
        QVERIFY(!missing.hasCover());
        // With no cover, the placeholder is the upper-cased first letter of the title "gone".
        QCOMPARE(missing.placeholderLetter(), QStringLiteral("G"));
    }

    // Chains the library's song list, the album filter and the rows model as the view does. An
    // item-model tester on each model reports any inconsistent signal as a test failure.
    void albumTracksFollowTheAlbumOrder()
    {
        SongListModel songs;
        const QList<Song> all = library();
        songs.setSongs(all);
        LocalizationManager localization(QStringList{QStringLiteral("en")});

        AlbumTracksModel album;
        QAbstractItemModelTester albumTester(&album, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SongRowsModel tracks;
        QAbstractItemModelTester tester(&tracks, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The rows model is attached before the album model has a source or an album, so it must
        // follow every later change.
        tracks.setSongs(&album);
        album.setLocalization(&localization);
        album.setSourceModel(&songs);
        QSignalSpy counted(&tracks, &SongRowsModel::countChanged);
        // albumOf sorts by track, so the album's songs are Song 6, Song 5, Song 4, while the
        // library holds them as Song 4, Song 5, Song 6.
        album.setAlbum(albumOf(all, QStringLiteral("B")));

        // Album order (by track number), not library order.
        QCOMPARE(titles(tracks),
                 (QStringList{QStringLiteral("Song 6"), QStringLiteral("Song 5"), QStringLiteral("Song 4")}));
        QCOMPARE(tracks.count(), 3);
        QVERIFY(counted.count() >= 1);
        // The number text counts rows from 1: row 0 shows "1" and row 2 shows "3".
        QCOMPARE(tracks.data(tracks.index(0, 0), AlbumTracksModel::NumberTextRole).toString(), QStringLiteral("1"));
        QCOMPARE(tracks.data(tracks.index(2, 0), AlbumTracksModel::NumberTextRole).toString(), QStringLiteral("3"));
        // The fixture's 61 seconds read as one minute and one second.
        QCOMPARE(tracks.data(tracks.index(0, 0), SongRowsModel::DurationTextRole).toString(), QStringLiteral("1:01"));
        QCOMPARE(tracks.data(tracks.index(0, 0), SongListModel::TitleRole).toString(), QStringLiteral("Song 6"));
        // The album model's own roles and the rows model's roles are both exposed under their QML
        // names.
        QVERIFY(tracks.roleNames().values().contains("numberText"));
        QVERIFY(tracks.roleNames().values().contains("isCurrent"));

        // A reload makes new records for the same files: the album keeps its tracks, now the new ones.
        QList<Song> reloaded;
        for (const Song &s : all)
            reloaded << song(s.title(), s.album(), s.trackNumber(), s.filePath());
        songs.setSongs(reloaded);
        QCOMPARE(titles(tracks),
                 (QStringList{QStringLiteral("Song 6"), QStringLiteral("Song 5"), QStringLiteral("Song 4")}));
        // The first row now carries the new record of Song 6, matched by path, and not the record
        // the album was built from.
        QCOMPARE(tracks.index(0, 0).data(SongListModel::SongRole).value<Song>().id(), reloaded.at(6).id());

        // A file gone from the library leaves the album's list.
        reloaded.removeAt(5);
        songs.setSongs(reloaded);
        QCOMPARE(titles(tracks), (QStringList{QStringLiteral("Song 6"), QStringLiteral("Song 4")}));

        // An album without songs lists nothing.
        album.setAlbum(Album(QStringLiteral("Empty"), QString(), Song::defaultCover, {}));
        QCOMPARE(tracks.count(), 0);
        QVERIFY(tracks.isEmpty());
    }

    // The favourites model lists the library songs whose paths the favourites store holds, in
    // library order, and it follows changes to either side.
    void favoritesFollowTheStoreAndTheLibrary()
    {
        FavoriteSongsManager favorites;
        SongListModel songs;
        const QList<Song> all = library();
        songs.setSongs(all);

        FavoriteSongsModel favoriteSongs;
        QAbstractItemModelTester favoritesTester(&favoriteSongs, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SongRowsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSongs(&favoriteSongs);
        favoriteSongs.setSourceModel(&songs);
        favoriteSongs.setFavorites(&favorites);
        QVERIFY(model.isEmpty());

        // Marked out of order; listed in library order.
        QSignalSpy counted(&model, &SongRowsModel::countChanged);
        // Marks songs 8, 2 and 5, in that order.
        favorites.addToFavorites(all.at(8).filePath(), all.at(8).title());
        favorites.addToFavorites(all.at(2).filePath(), all.at(2).title());
        favorites.addToFavorites(all.at(5).filePath(), all.at(5).title());
        QCOMPARE(titles(model),
                 (QStringList{QStringLiteral("Song 2"), QStringLiteral("Song 5"), QStringLiteral("Song 8")}));
        // At least one count change for each added favourite.
        QVERIFY(counted.count() >= 3);
        QVERIFY(!model.isEmpty());

        // A favourite whose file is not in the library is not listed.
        favorites.addToFavorites(QStringLiteral("/elsewhere/x.mp3"), QStringLiteral("X"));
        QCOMPARE(model.count(), 3);

        favorites.removeFromFavorites(all.at(5).filePath(), all.at(5).title());
        QCOMPARE(titles(model), (QStringList{QStringLiteral("Song 2"), QStringLiteral("Song 8")}));

        // A reload keeps the favourites by path.
        QList<Song> reloaded;
        for (const Song &s : all)
            reloaded << song(s.title(), s.album(), s.trackNumber(), s.filePath());
        songs.setSongs(reloaded);
        QCOMPARE(titles(model), (QStringList{QStringLiteral("Song 2"), QStringLiteral("Song 8")}));
        // After the reload, the first row is the new record of Song 2.
        QCOMPARE(model.index(0, 0).data(SongListModel::SongRole).value<Song>().id(), reloaded.at(2).id());

        // An empty library: nothing.
        songs.setSongs({});
        QVERIFY(model.isEmpty());
    }

    // The rows set the order of precedence. No folder wins over everything. With a folder, albums
    // on hand mean content even while loading; no albums while loading is the loading state, and
    // no albums once loading has stopped is the empty folder.
    void albumTabStates_data()
    {
        QTest::addColumn<bool>("hasFolder");
        QTest::addColumn<bool>("hasAlbums");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("state");
        QTest::newRow("no folder, whatever the albums") << false << true << true << int(LibraryTabState::NoFolder);
        QTest::newRow("empty folder") << true << false << false << int(LibraryTabState::EmptyFolder);
        QTest::newRow("loading: an empty grid") << true << false << true << int(LibraryTabState::Loading);
        QTest::newRow("albums while loading") << true << true << true << int(LibraryTabState::HasContent);
    }
    void albumTabStates()
    {
        QFETCH(bool, hasFolder);
        QFETCH(bool, hasAlbums);
        QFETCH(bool, loading);
        QFETCH(int, state);
        // The states are compared as integers, matching the int column the rows store them in.
        QCOMPARE(int(LibraryTabState::stateFor(hasFolder, hasAlbums, loading)), state);
    }

private:
    std::unique_ptr<TestEnvironment> m_environment;
};

QTEST_MAIN(AlbumLogicTest)
#include "tst_albumlogic.moc"
