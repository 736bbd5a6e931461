// The library's list models: the song list announces a new list with the smallest change that
// describes it (so views keep their place across a reload), and both models pass the model tester.
#include "LibraryListModels.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

Song song(const QString &file, const QString &title = {})
{
    return Song(title.isEmpty() ? file : title, QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2020,
                QStringLiteral("Pop"), 200.0, QStringLiteral("/music/") + file + QStringLiteral(".flac"),
                Song::defaultCover);
}

// The same files read again: equal content, new ids.
QList<Song> reread(const QList<Song> &songs)
{
    QList<Song> out;
    // Goes through the constructor field by field, cover path included, so each copy keeps the
    // content and gets a fresh id.
    for (const Song &s : songs)
        out << Song(s.title(), s.artist(), s.album(), s.trackNumber(), s.year(), s.genre(), s.duration(), s.filePath(),
                    s.coverImagePath());
    return out;
}

// One song per name, in the given order. Each has its own id, so the lists from two calls never
// share records.
QList<Song> files(const QStringList &names)
{
    QList<Song> out;
    for (const QString &name : names)
        out << song(name);
    return out;
}

} // namespace

class ListModelsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row describes one call of setSongs on a model that already holds `before`. The insert,
    // remove and change columns give the expected signal's first and last row, and an empty list
    // means that signal must not fire.
    void songListAnnouncesTheSmallestChange_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("sameRecords"); // `after` keeps the very records of `before`
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QList<int>>("inserted"); // first, last
        QTest::addColumn<QList<int>>("removed");  // first, last
        QTest::addColumn<QList<int>>("changed");  // first, last

        const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"),
                      d = QStringLiteral("d"), e = QStringLiteral("e"), x = QStringLiteral("x");
        const QStringList abc{a, b, c};
        QTest::newRow("first list") << QStringList() << abc << false << false << QList<int>{0, 2} << QList<int>()
                                    << QList<int>();
        QTest::newRow("same list") << abc << abc << true << false << QList<int>() << QList<int>() << QList<int>();
        // Equal content with new ids is announced as data changed on every row, with no reset and
        // no row insertions.
        QTest::newRow("reload of the same files")
            << abc << abc << false << false << QList<int>() << QList<int>() << QList<int>{0, 2};
        QTest::newRow("files added at the end") << abc << QStringList{a, b, c, d, e} << true << false
                                                << QList<int>{3, 4} << QList<int>() << QList<int>();
        // Combines both cases: the reread rows 0..2 report a change, and the new file d is
        // inserted at row 3.
        QTest::newRow("reload with files added") << abc << QStringList{a, b, c, d} << false << false
                                                 << QList<int>{3, 3} << QList<int>() << QList<int>{0, 2};
        QTest::newRow("files gone from the end")
            << abc << QStringList{a} << true << false << QList<int>() << QList<int>{1, 2} << QList<int>();
        QTest::newRow("all files gone")
            << abc << QStringList() << true << false << QList<int>() << QList<int>{0, 2} << QList<int>();
        // A reordering and an insertion in the middle are both announced as a single reset, with
        // no row signals.
        QTest::newRow("files in another order")
            << abc << QStringList{b, a, c} << false << true << QList<int>() << QList<int>() << QList<int>();
        QTest::newRow("a file added in the middle")
            << abc << QStringList{a, x, b, c} << false << true << QList<int>() << QList<int>() << QList<int>();
    }

    void songListAnnouncesTheSmallestChange()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, sameRecords);
        QFETCH(bool, reset);
        QFETCH(QList<int>, inserted);
        QFETCH(QList<int>, removed);
        QFETCH(QList<int>, changed);

        SongListModel model;
        // The tester checks every signal the model emits against the model's state and reports any
        // mismatch as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<Song> first = files(before);
        model.setSongs(first);
        QList<Song> next;
        // Rows marked sameRecords have one list as a prefix of the other. For abc to a,b,c,d,e,
        // mid(0, 5) keeps a, b and c (mid stops at the list's end), then d and e are made new. For
        // abc to a, it keeps only a.
        if (sameRecords) {
            next = first.mid(0, after.size());
            for (qsizetype i = first.size(); i < after.size(); ++i)
                next << song(after.at(i));
        } else {
            // Each name is looked up by title among the reread copies, and names not found get a
            // new song. For a,x,b,c that gives the reread a, b and c with x new.
            const QList<Song> again = reread(first);
            for (qsizetype i = 0; i < after.size(); ++i) {
                const auto found = std::find_if(again.begin(), again.end(),
                                                [&](const Song &s) { return s.title() == after.at(i); });
                next << (found != again.end() ? *found : song(after.at(i)));
            }
        }

        // The spies start after the first setSongs, so they count only the signals of the
        // transition under test.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counts(&model, &SongListModel::countChanged);
        model.setSongs(next);

        QCOMPARE(model.songs(), next);
        QCOMPARE(resets.size(), reset ? 1 : 0);
        // rowsInserted and rowsRemoved send (parent, first, last), and a list's parent is invalid,
        // so their rows come from arguments 1 and 2. dataChanged sends (topLeft, bottomRight,
        // roles) with valid indexes, so its rows come from those indexes.
        const auto range = [](const QSignalSpy &spy) {
            if (spy.isEmpty())
                return QList<int>();
            const QList<QVariant> &args = spy.first();
            if (args.at(0).canConvert<QModelIndex>() && args.at(0).value<QModelIndex>().isValid())
                return QList<int>{args.at(0).value<QModelIndex>().row(), args.at(1).value<QModelIndex>().row()};
            return QList<int>{args.at(1).toInt(), args.at(2).toInt()};
        };
        // At most one signal of each kind may fire, so the first emission describes the whole
        // change.
        QVERIFY(insertions.size() <= 1 && removals.size() <= 1 && changes.size() <= 1);
        QCOMPARE(range(insertions), inserted);
        QCOMPARE(range(removals), removed);
        QCOMPARE(range(changes), changed);
        // countChanged fires only when the row count changes. A reload of the same three files
        // keeps the count and must not emit it.
        QCOMPARE(counts.size(), before.size() == after.size() ? 0 : 1);
        // Even when only dataChanged fires, every row must expose the id of the new record.
        for (int row = 0; row < next.size(); ++row)
            QCOMPARE(model.index(row).data(SongListModel::IdRole).toUuid(), next.at(row).id());
    }

    void rowOfId()
    {
        SongListModel model;
        const QList<Song> songs = files({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        model.setSongs(songs);
        QCOMPARE(model.rowOfId(songs.at(2).id()), 2);
        // This song has the same content as row 0 but a different id, so the lookup must not find
        // it. A null id also gives -1.
        QCOMPARE(model.rowOfId(song(QStringLiteral("a")).id()), -1);
        QCOMPARE(model.rowOfId(QUuid()), -1);
    }

    // The spy expects countChanged twice: once going from 0 to 2 albums and once going back to 0.
    // The song count role reports the length of the song list given to each album.
    void albumListPassesTheModelTester()
    {
        AlbumListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&model, &AlbumListModel::countChanged);
        model.setAlbums({Album(QStringLiteral("One"), QStringLiteral("X"), Song::defaultCover,
                               files({QStringLiteral("a"), QStringLiteral("b")})),
                         Album(QStringLiteral("Two"), QStringLiteral("Y"), Song::defaultCover,
                               files({QStringLiteral("c")}))});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data(AlbumListModel::SongCountRole).toInt(), 2);
        QCOMPARE(model.index(1).data(AlbumListModel::TitleRole).toString(), QStringLiteral("Two"));
        model.setAlbums({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(counts.size(), 2);
    }
};

QTEST_GUILESS_MAIN(ListModelsTest)
#include "tst_listmodels.moc"
