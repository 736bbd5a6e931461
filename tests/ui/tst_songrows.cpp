// The song rows over the library's one song model and the click on a row, on a real controller
// with real stores and a fake audio player: the queue a click builds, how often it is announced,
// which rows learn of a new current song; and the restore of the last song on a library list.
#include "ConsoleCapture.h"
#include "LastSongRestorer.h"
#include "LibraryListModels.h"
#include "PlayerControlModel.h"
#include "PlayerStores.h"
#include "SongProxyModels.h"
#include "SongRowsModel.h"

#include <QAbstractItemModelTester>
#include <QMetaMethod>
#include <QSet>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

namespace {

// Test rig shared by the song-row tests: a real player manager built from the stores' services,
// one library model, and one row model wired to both, so each test starts with rows that mirror
// the library and taps that reach the player.
struct Fixture : PlayerStores
{
    // Declared before library and rows, so it is built first and destroyed last. Members are
    // destroyed in reverse order, so rows, which keeps pointers to player and library, goes first.
    MusicPlayerManager player{services()};
    SongListModel library;
    // Tests that need rows over a filter or an album make their own SongRowsModel on the same
    // player, so several row models react to one current song.
    SongRowsModel rows;

    Fixture()
    {
        rows.setSongs(&library);
        rows.setPlayer(&player);
    }

    // Calls song() once per title, so two calls with the same title give two separate songs, not
    // the same record twice.
    QList<Song> songs(const QStringList &titles)
    {
        QList<Song> out;
        for (const QString &title : titles)
            out << song(title);
        return out;
    }
};

// Reduces songs to their titles so that queue comparisons print readable lists on failure.
QStringList titles(const QList<Song> &songs)
{
    QStringList out;
    for (const Song &s : songs)
        out << s.title();
    return out;
}

// The rows each dataChanged announced, one entry per signal, with the roles it named.
QList<int> announcedRows(const QSignalSpy &spy, int role)
{
    // Each spied dataChanged carries (topLeft, bottomRight, roles). A signal that spans more than
    // one row, or names any roles but exactly the one asked for, makes the result {-1}, which no
    // expected list matches.
    QList<int> rows;
    for (const QList<QVariant> &signal : spy) {
        const auto first = signal.at(0).value<QModelIndex>();
        const auto last = signal.at(1).value<QModelIndex>();
        if (first.row() != last.row() || signal.at(2).value<QList<int>>() != QList<int>{role})
            return {-1};
        rows << first.row();
    }
    // Sorted so the order of the signals does not matter: a move from row 31 to row 7 gives {7,
    // 31} whichever row was announced first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class SongRowsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each tester is attached before the library is filled, so it checks every reset, insert and
    // removal that follows, on the plain rows and on rows over a filter.
    void rowsPassTheModelTester()
    {
        Fixture f;
        QAbstractItemModelTester tester(&f.rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSortFilterProxyModel filtered;
        filtered.setSourceModel(&f.library);
        filtered.setFilterRole(SongListModel::TitleRole);
        // Of A, B and C the pattern keeps A and C, hence two filtered rows.
        filtered.setFilterRegularExpression(QStringLiteral("^[AC]"));
        SongRowsModel filteredRows;
        filteredRows.setSongs(&filtered);
        filteredRows.setPlayer(&f.player);
        QAbstractItemModelTester filteredTester(&filteredRows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Filling an empty library with three songs must emit countChanged once, not once per
        // song.
        QSignalSpy counts(&f.rows, &SongRowsModel::countChanged);

        const QList<Song> first = f.songs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        f.library.setSongs(first);
        QCOMPARE(f.rows.count(), 3);
        QCOMPARE(filteredRows.count(), 2);
        QCOMPARE(counts.size(), 1);
        // Makes C current and playing before the library changes, so the testers also see the
        // current mark while rows are added, reordered and removed.
        f.rows.handleTap(2);
        f.library.setSongs(first + f.songs({QStringLiteral("D")}));
        f.library.setSongs(f.songs({QStringLiteral("D"), QStringLiteral("A")}));
        f.library.setSongs({});
        QCOMPARE(f.rows.count(), 0);
    }

    void rowsShowTheLibrarySongsWithTheirOwnRoles()
    {
        Fixture f;
        const QList<Song> songs = f.songs({QStringLiteral("A"), QStringLiteral("B")});
        f.library.setSongs(songs);
        // Each name must appear among the role names; the loop copies it into a QByteArray so
        // QVERIFY2 can print the one that is missing.
        const QHash<int, QByteArray> names = f.rows.roleNames();
        for (const QByteArray name : {"title", "artist", "album", "coverImagePath", "durationText", "isCurrent", "songId"})
            QVERIFY2(names.values().contains(name), name.constData());
        QCOMPARE(f.rows.index(1, 0).data(SongListModel::TitleRole).toString(), QStringLiteral("B"));
        QCOMPARE(f.rows.index(1, 0).data(SongRowsModel::DurationTextRole).toString(), QStringLiteral("3:20"));
        // Nothing is current until a row is tapped.
        QVERIFY(!f.rows.index(1, 0).data(SongRowsModel::IsCurrentRole).toBool());
        // Tapping a row that is not current starts it: only that row gets the mark and the rows
        // report playing.
        f.rows.handleTap(1);
        QVERIFY(f.rows.index(1, 0).data(SongRowsModel::IsCurrentRole).toBool());
        QVERIFY(!f.rows.index(0, 0).data(SongRowsModel::IsCurrentRole).toBool());
        QVERIFY(f.rows.playing());
    }

    void clickQueuesTheListOnceAndAnnouncesItOnce()
    {
        Fixture f;
        const QList<Song> distinct =
            f.songs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        // The same record listed twice is queued once; a second read of a file is a song of its own.
        const Song bAgain = f.song(QStringLiteral("B"));
        // Six rows: A, B, C, the same B record again, the separate B, then D; C is at row 2.
        const QList<Song> list{distinct.at(0), distinct.at(1), distinct.at(2), distinct.at(1), bAgain, distinct.at(3)};
        f.library.setSongs(list);
        // A queue unlike the library, so the tap must replace it.
        f.player.setCurrentPlaylist(f.songs({QStringLiteral("X"), QStringLiteral("Y")}));

        QSignalSpy published(&f.player, &MusicPlayerManager::currentPlaylistChanged);
        QSignalSpy inserted(f.player.queue(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(f.player.queue(), &QAbstractItemModel::modelReset);
        f.rows.handleTap(2);

        // The repeated B record is dropped and the separate B kept, giving five songs. C stays at
        // index 2 because the dropped entry came after it.
        const QList<Song> expected{distinct.at(0), distinct.at(1), distinct.at(2), bAgain, distinct.at(3)};
        QCOMPARE(f.player.currentPlaylist(), expected);
        QCOMPARE(f.player.currentIndex(), 2);
        QCOMPARE(f.player.currentSong()->id(), distinct.at(2).id());
        QVERIFY(f.player.isPlaying());
        // One change empties the queue, one fills it: never one per song.
        QCOMPARE(published.size(), 2);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(inserted.size(), 1);
        // rowsInserted carries (parent, first, last); one insert of five rows ends at row 4.
        QCOMPARE(inserted.at(0).at(2).toInt(), int(expected.size()) - 1);
        // The saved playlist state holds one path per queued song and the same current index.
        QCOMPARE(f.playlistState.playlistState().songPaths.size(), expected.size());
        QCOMPARE(f.playlistState.playlistState().currentIndex, 2);

        // The current row pauses and resumes; the queue is not touched.
        published.clear();
        // Tapping the row that is already current toggles play: pause, then resume.
        f.rows.handleTap(2);
        QVERIFY(!f.player.isPlaying());
        f.rows.handleTap(2);
        QVERIFY(f.player.isPlaying());
        QCOMPARE(published.size(), 0);
        QCOMPARE(f.player.currentPlaylist(), expected);
    }

    void clickOnAFilteredListQueuesOnlyItsRows()
    {
        Fixture f;
        f.library.setSongs(f.songs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                    QStringLiteral("E")}));
        QSortFilterProxyModel filtered;
        filtered.setSourceModel(&f.library);
        filtered.setFilterRole(SongListModel::TitleRole);
        // Of A to E the anchored pattern keeps B, D and E; filtered row 1 is D.
        filtered.setFilterRegularExpression(QStringLiteral("^[BDE]$"));
        SongRowsModel rows;
        rows.setSongs(&filtered);
        rows.setPlayer(&f.player);
        // The queue is built from the rows' own model, so only the three filtered songs are
        // queued, with D at index 1.
        rows.handleTap(1);
        QCOMPARE(titles(f.player.currentPlaylist()),
                 (QStringList{QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("E")}));
        QCOMPARE(f.player.currentIndex(), 1);
        QCOMPARE(f.player.currentSong()->title(), QStringLiteral("D"));
        // The library's own rows mark the same song.
        QVERIFY(f.rows.index(3, 0).data(SongRowsModel::IsCurrentRole).toBool());
    }

    // Fifty rows, so a reset or a wide dataChanged would show up as more than the one or two rows
    // expected.
    void aNewCurrentSongAnnouncesTwoRows()
    {
        Fixture f;
        QList<Song> songs;
        for (int i = 0; i < 50; ++i)
            songs << f.song(QStringLiteral("S%1").arg(i));
        f.library.setSongs(songs);
        QSignalSpy changed(&f.rows, &QAbstractItemModel::dataChanged);

        // Nothing was current before, so only the new row is announced.
        f.rows.handleTap(7);
        QCOMPARE(announcedRows(changed, SongRowsModel::IsCurrentRole), QList<int>{7});
        changed.clear();
        f.rows.handleTap(31);
        // The old current row loses its mark and the new one gains it: two single-row signals.
        QCOMPARE(announcedRows(changed, SongRowsModel::IsCurrentRole), (QList<int>{7, 31}));
        changed.clear();
        // The queue is the whole library, so the next song is S32 at row 32.
        f.player.nextSong(false);
        QCOMPARE(announcedRows(changed, SongRowsModel::IsCurrentRole), (QList<int>{31, 32}));
        // Pausing changes no row; the rows' play marks follow the model's playing flag.
        changed.clear();
        QSignalSpy playing(&f.rows, &SongRowsModel::playingChanged);
        // Row 32 is current, so this tap pauses.
        f.rows.handleTap(32);
        QCOMPARE(changed.size(), 0);
        QVERIFY(playing.size() >= 1);
        QVERIFY(!f.rows.playing());
    }

    void rowsOverAnAlbumAnnounceTwoRowsAndQueueTheAlbum()
    {
        Fixture f;
        QList<Song> songs;
        for (int i = 0; i < 20; ++i)
            songs << f.song(QStringLiteral("S%1").arg(i));
        f.library.setSongs(songs);
        // Every other song, backwards: S18, S16, ..., S0.
        QList<Song> tracks;
        for (int i = 18; i >= 0; i -= 2)
            tracks << songs.at(i);
        // The album rows follow the track list: album row i is tracks[i], so row 2 is S14, row 7
        // is S4 and row 6 is S6.
        AlbumTracksModel album;
        album.setSourceModel(&f.library);
        album.setAlbum(Album(QStringLiteral("Album"), QStringLiteral("Artist"), Song::defaultCover, tracks));
        SongRowsModel rows;
        // Attached before setSongs, so the tester also checks the switch from no model to the
        // album.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setSongs(&album);
        rows.setPlayer(&f.player);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

        // The queue is the album in its listed order, not in the library's order.
        rows.handleTap(2);
        QCOMPARE(titles(f.player.currentPlaylist()), titles(tracks));
        QCOMPARE(f.player.currentIndex(), 2);
        QCOMPARE(f.player.currentSong()->title(), QStringLiteral("S14"));
        QCOMPARE(announcedRows(changed, SongRowsModel::IsCurrentRole), QList<int>{2});
        QVERIFY(rows.index(2, 0).data(SongRowsModel::IsCurrentRole).toBool());
        changed.clear();
        // Row 7 is S4; row 2 (S14) loses its mark.
        rows.handleTap(7);
        QCOMPARE(announcedRows(changed, SongRowsModel::IsCurrentRole), (QList<int>{2, 7}));
        // A song outside the album: only the row that loses the mark, then only the one that gains it.
        changed.clear();
        // f.rows spans the whole library, where row 5 is S5, a song the album lacks: the album
        // rows only clear row 7.
        f.rows.handleTap(5);
        QCOMPARE(announcedRows(changed, SongRowsModel::IsCurrentRole), QList<int>{7});
        changed.clear();
        // Library row 6 is S6, which the album lists at row (18 - 6) / 2 = 6. Nothing in the album
        // was current, so only that row is announced.
        f.rows.handleTap(6);
        QCOMPARE(announcedRows(changed, SongRowsModel::IsCurrentRole), QList<int>{6});
        QVERIFY(rows.index(6, 0).data(SongRowsModel::IsCurrentRole).toBool());
    }

    void playerBarTickTouchesOnlyTheTime()
    {
        Fixture f;
        f.library.setSongs(f.songs({QStringLiteral("A"), QStringLiteral("B")}));
        // Only the player is given; the two other start arguments are null.
        PlayerControlModel bar;
        bar.start(&f.player, nullptr, nullptr);
        f.rows.handleTap(0);
        QVERIFY(f.player.isPlaying());

        const QMetaObject *meta = bar.metaObject();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // Starting at methodOffset skips the signals inherited from QObject, so only the bar's own
        // signals are spied on.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(&bar, method));
        }
        // Puts the fake audio player last made by the fixture's factory at 61 s, then has the
        // manager read it: 61 s shows as 1:01.
        f.factory.last()->position = 61.0;
        f.player.updateProgress();
        QStringList fired;
        for (const auto &spy : spies)
            if (!spy->isEmpty())
                fired << QString::fromLatin1(spy->signal());
        // A progress tick must fire timeChanged alone, so bindings on the title, the icons and the
        // rest are not re-evaluated on every tick.
        QCOMPARE(fired, QStringList{QStringLiteral("timeChanged()")});
        QCOMPARE(bar.elapsedText(), QStringLiteral("1:01"));
        QCOMPARE(bar.sliderValue(), 61.0);

        // Every property of the bar names the group it belongs to.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            QVERIFY2(meta->property(i).hasNotifySignal(), meta->property(i).name());
        const auto notifier = [&](const char *name) {
            return QString::fromLatin1(meta->property(meta->indexOfProperty(name)).notifySignal().name());
        };
        // None of these may notify through timeChanged, or each tick would refresh them.
        for (const char *name : {"title", "artist", "hasSong", "playPauseIcon", "queuePositionText", "heartIcon",
                                 "totalText", "volumeValue"})
            QVERIFY2(notifier(name) != QStringLiteral("timeChanged"), name);
        QCOMPARE(notifier("elapsedText"), QStringLiteral("timeChanged"));
        QCOMPARE(notifier("sliderValue"), QStringLiteral("timeChanged"));
    }

    // Each row gives the library titles, the saved queue and index, the last played song, and the
    // expected queue, index and position; an expected index of -1 means no plan at all.
    void restoreChoosesSongAndIndex_data()
    {
        // Songs are named by letter; the library lists A, B, C, D (and, where named, more files).
        QTest::addColumn<QStringList>("library");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<int>("savedIndex");
        QTest::addColumn<QString>("lastPlayed"); // empty: none
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("position");

        const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C"),
                      d = QStringLiteral("D"), gone = QStringLiteral("gone");
        const QStringList abcd{a, b, c, d};
        // C is the last played path and sits at saved position 2, so it wins over saved index 0
        // and its position of 42.5 is kept.
        QTest::newRow("found by last path") << abcd << QStringList{a, b, c} << 0 << "C"
                                            << QStringList{a, b, c} << 2 << 42.5;
        // With no last path, an index past the end is held to the last entry, 2.
        QTest::newRow("index beyond the queue") << abcd << QStringList{a, b, c} << 7 << ""
                                                << QStringList{a, b, c} << 2 << 0.0;
        // A negative index is held to 0.
        QTest::newRow("negative index") << abcd << QStringList{a, b, c} << -1 << ""
                                        << QStringList{a, b, c} << 0 << 0.0;
        // Index 2 names B in the saved list; once the missing entry is dropped, B is at 1.
        QTest::newRow("saved index names its saved path")
            << abcd << QStringList{gone, a, b, c} << 2 << "" << QStringList{a, b, c} << 1 << 0.0;
        // The saved index named the dropped entry, so it falls to the last entry left, index 1.
        QTest::newRow("saved path gone, index held inside")
            << abcd << QStringList{a, b, gone} << 2 << "" << QStringList{a, b} << 1 << 0.0;
        // D is in the library but not in the saved queue, so the saved index 1 is used and the
        // position is not restored.
        QTest::newRow("last path outside the queue")
            << abcd << QStringList{a, b} << 1 << "D" << QStringList{a, b} << 1 << 0.0;
        // Duplicate paths are not merged; A ends up at 2 and its position is kept.
        QTest::newRow("path saved twice gives two entries")
            << abcd << QStringList{b, b, a} << 0 << "A" << QStringList{b, b, a} << 2 << 42.5;
        // Of the two B entries the first, at 1, is chosen.
        QTest::newRow("last path saved twice chooses the first")
            << abcd << QStringList{a, b, b} << 0 << "B" << QStringList{a, b, b} << 1 << 42.5;
        // The saved and last paths spell é as e plus a combining accent, the library as one
        // precomposed character; they still match, and the queue carries the library's title.
        QTest::newRow("composed and decomposed paths match")
            << QStringList{a, QStringLiteral("Caf\u00e9")} << QStringList{QStringLiteral("Cafe\u0301"), a} << 0
            << "Cafe\u0301" << QStringList{QStringLiteral("Caf\u00e9"), a} << 0 << 42.5;
        // Nothing saved is in the library, so no plan is made.
        QTest::newRow("nothing matches") << abcd << QStringList{gone} << 0 << "" << QStringList() << -1 << 0.0;
    }

    void restoreChoosesSongAndIndex()
    {
        QFETCH(QStringList, library);
        QFETCH(QStringList, saved);
        QFETCH(int, savedIndex);
        QFETCH(QString, lastPlayed);
        QFETCH(QStringList, queue);
        QFETCH(int, index);
        QFETCH(double, position);

        // Every song's path is /music/<name>.flac, so saved names and library songs meet only
        // through these paths.
        const auto path = [](const QString &name) { return QStringLiteral("/music/") + name + QStringLiteral(".flac"); };
        QList<Song> songs;
        for (const QString &name : library)
            songs << Song(name, {}, {}, 1, 0, {}, 100, path(name), Song::defaultCover);
        // A second song for A's file later in the library: the first loaded one is restored.
        songs << Song(QStringLiteral("A later"), {}, {}, 1, 0, {}, 100, path(QStringLiteral("A")), Song::defaultCover);
        PlaylistState state;
        for (const QString &name : saved)
            state.songPaths << path(name);
        state.currentIndex = savedIndex;
        AppSettings settings;
        if (!lastPlayed.isEmpty())
            settings.lastPlayedSongPath = path(lastPlayed);
        // Always set, so the expected position column shows when the plan keeps it and when it
        // gives 0.
        settings.lastPlayedPosition = 42.5;

        // Holds whatever the restorer prints for the rest of the test.
        ConsoleCapture console;
        const auto plan = LastSongRestorer::plan(state, settings, songs);
        // -1 in the index column stands for no plan.
        if (index < 0) {
            QVERIFY(!plan);
            return;
        }
        QVERIFY(plan);
        QCOMPARE(titles(plan->queue), queue);
        QCOMPARE(plan->index, index);
        QCOMPARE(plan->position, position);
    }
};

QTEST_GUILESS_MAIN(SongRowsTest)
#include "tst_songrows.moc"
