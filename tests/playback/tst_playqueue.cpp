// The play queue as a list model: batches go in as one insertion without exact duplicates, the
// current mark moves with two row changes, and the shuffle draw never repeats the current position.
#include "PlayQueue.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every song shares its artist, album, genre, year and length; only the title varies, and it also
// names the path /music/<title>.flac.
Song song(const QString &title)
{
    return Song(title, QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2020, QStringLiteral("Pop"), 200.0,
                QStringLiteral("/music/") + title + QStringLiteral(".flac"), Song::defaultCover);
}

// Reads each row's TitleRole through the model interface, so the checks see what a view would see
// rather than the stored list.
QStringList titles(const PlayQueue &queue)
{
    QStringList out;
    for (int row = 0; row < queue.rowCount(); ++row)
        out << queue.index(row).data(PlayQueue::TitleRole).toString();
    return out;
}

} // namespace

class PlayQueueTest : public QObject
{
    Q_OBJECT

private slots:
    // Trace: the queue holds [B]. Of the batch A, B, A, A', B, A', only the first A and A' are
    // new, so they land at rows 1 and 2, and a single rowsInserted carries first 1 and last 2.
    void batchAppendLeavesOutExactDuplicates()
    {
        PlayQueue queue;
        // The tester checks the model's consistency on every change signal and reports any breach
        // as a QtTest failure.
        QAbstractItemModelTester tester(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const Song a = song(QStringLiteral("A"));
        const Song b = song(QStringLiteral("B"));
        // The same file read twice is two songs (new id each time): both are queued.
        const Song aAgain = song(QStringLiteral("A"));
        queue.append(b);

        // The spies are made after the first append, so they count only the batch's signals.
        QSignalSpy inserted(&queue, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&queue, &PlayQueue::songsChanged);
        QSignalSpy counted(&queue, &PlayQueue::countChanged);
        queue.appendUnique({a, b, a, aAgain, b, aAgain});

        QCOMPARE(titles(queue), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("A")}));
        QCOMPARE(queue.songs(), (QList<Song>{b, a, aAgain}));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(counted.size(), 1);

        // Nothing new: no announcement at all.
        queue.appendUnique({a, b});
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(changed.size(), 1);
    }

    // Replacing the whole list is one reset and one songsChanged, not row-by-row changes; an empty
    // list then leaves a count of 0 under the tester's watch.
    void replacingResetsOnce()
    {
        PlayQueue queue;
        QAbstractItemModelTester tester(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
        queue.appendUnique({song(QStringLiteral("A")), song(QStringLiteral("B"))});
        QSignalSpy reset(&queue, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&queue, &PlayQueue::songsChanged);
        const QList<Song> other{song(QStringLiteral("C")), song(QStringLiteral("D")), song(QStringLiteral("E"))};
        queue.setSongs(other);
        QCOMPARE(queue.songs(), other);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(changed.size(), 1);
        queue.setSongs({});
        QCOMPARE(queue.count(), 0);
    }

    void currentMarkMovesWithTwoRowChanges()
    {
        PlayQueue queue;
        QAbstractItemModelTester tester(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Song> songs;
        for (int i = 0; i < 6; ++i)
            songs << song(QString::number(i));
        queue.setSongs(songs);
        queue.setCurrentIndex(1);

        // With the mark on row 1, moving it to row 4 must unmark row 1 and mark row 4: two
        // single-row dataChanged signals that name only IsCurrentRole.
        QSignalSpy rows(&queue, &QAbstractItemModel::dataChanged);
        QSignalSpy index(&queue, &PlayQueue::currentIndexChanged);
        queue.setCurrentIndex(4);
        QCOMPARE(index.size(), 1);
        QCOMPARE(rows.size(), 2);
        // A set, because the order of the two signals is not checked.
        QSet<int> announced;
        for (const QList<QVariant> &signal : rows) {
            const auto first = signal.at(0).value<QModelIndex>();
            const auto last = signal.at(1).value<QModelIndex>();
            QCOMPARE(first.row(), last.row());
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{PlayQueue::IsCurrentRole});
            announced << first.row();
        }
        QCOMPARE(announced, (QSet<int>{1, 4}));
        QVERIFY(queue.index(4).data(PlayQueue::IsCurrentRole).toBool());
        QVERIFY(!queue.index(1).data(PlayQueue::IsCurrentRole).toBool());

        // An index outside the queue is kept as written and marks no row.
        rows.clear();
        queue.setCurrentIndex(9);
        QCOMPARE(queue.currentIndex(), 9);
        QCOMPARE(rows.size(), 1);
    }

    // Each row gives a queue size and the old position; 7 lies past a three-song queue.
    void shuffleDrawsAnotherPosition_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("old");
        QTest::newRow("two songs") << 2 << 0;
        QTest::newRow("five songs") << 5 << 3;
        QTest::newRow("index outside the queue") << 3 << 7;
    }

    void shuffleDrawsAnotherPosition()
    {
        QFETCH(int, size);
        QFETCH(int, old);
        PlayQueue queue;
        QList<Song> songs;
        for (int i = 0; i < size; ++i)
            songs << song(QString::number(i));
        queue.setSongs(songs);
        QSet<int> seen;
        // Each of 400 draws must differ from the old position and fall in 0..size-1.
        for (int draw = 0; draw < 400; ++draw) {
            const int drawn = queue.drawShuffleIndex(old);
            QVERIFY(drawn != old);
            QVERIFY(drawn >= 0 && drawn < size);
            seen << drawn;
        }
        // Every other position must turn up: with five songs and old 3, that is 4 positions; with
        // old 7 outside three songs, it is all 3.
        QCOMPARE(seen.size(), old < size ? size - 1 : size);
    }

    // With zero or one song there is no other position, so the old one, 0, comes back.
    void shuffleBelowTwoSongsKeepsThePosition()
    {
        PlayQueue queue;
        QCOMPARE(queue.drawShuffleIndex(0), 0);
        queue.append(song(QStringLiteral("A")));
        QCOMPARE(queue.drawShuffleIndex(0), 0);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(PlayQueueTest)
#include "tst_playqueue.moc"
