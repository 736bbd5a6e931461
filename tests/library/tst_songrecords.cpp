/*
 * Checks that each Song or Album built gets a fresh random (version 4) UUID id. Because of this,
 * two songs built with the same fields differ, while a copy compares equal to its source and
 * hashes alike, so a QSet removes copies but keeps separate builds. It also checks
 * UnicodeText::compareScalarValues: it orders by code point, upper case before lower case, and a
 * decomposed accented letter compares as its composed form.
 */
#include "Song.h"
#include "UnicodeText.h"

#include <QSet>
#include <QTest>

namespace {

Song songWithTitle(const QString &title)
{
    // Every field but the title is fixed, so any difference between two results must come from the
    // id.
    return Song(title, QStringLiteral("A"), QStringLiteral("B"), 1, 2000, QStringLiteral("G"), 1.5,
                QStringLiteral("/m/a.mp3"), QStringLiteral("A_B.jpg"));
}
} // namespace

class TestSongRecords : public QObject
{
    Q_OBJECT

private slots:
    void everyBuildDrawsItsOwnId();
    void copiesAreEqualAndHashAlike();
    void albumEqualityFollowsSongsInOrder();
    void scalarValueOrder_data();
    void scalarValueOrder();
};

void TestSongRecords::everyBuildDrawsItsOwnId()
{
    const Song first = songWithTitle(QStringLiteral("T"));
    const Song second = songWithTitle(QStringLiteral("T"));
    QVERIFY(first.id() != second.id());
    QVERIFY(first != second);
    QCOMPARE(first.id().version(), QUuid::Random);
    QVERIFY(Album().id() != Album().id());
}

void TestSongRecords::copiesAreEqualAndHashAlike()
{
    const Song song = songWithTitle(QStringLiteral("T"));
    const Song copy = song;
    QCOMPARE(copy, song);
    QCOMPARE(qHash(copy), qHash(song));
    // song and copy count as one element; the third is a new build with identical fields and its
    // own id, so the set holds 2.
    QSet<Song> set{song, copy, songWithTitle(QStringLiteral("T"))};
    QCOMPARE(set.size(), 2);
}

void TestSongRecords::albumEqualityFollowsSongsInOrder()
{
    const Song one = songWithTitle(QStringLiteral("1"));
    const Song two = songWithTitle(QStringLiteral("2"));
    const Album album(QStringLiteral("T"), QStringLiteral("A"), Song::defaultCover, {one, two});
    const Album copy = album;
    QCOMPARE(copy, album);
    QCOMPARE(qHash(copy), qHash(album));
    // The copy keeps the songs in the order they were given.
    QCOMPARE(copy.songs(), (QList<Song>{one, two}));
}

void TestSongRecords::scalarValueOrder_data()
{
    QTest::addColumn<QString>("smaller");
    QTest::addColumn<QString>("larger");
    // 'Z' is U+005A and 'a' is U+0061, so every upper-case ASCII letter sorts before every
    // lower-case one.
    QTest::newRow("upper case first") << QStringLiteral("Zulu") << QStringLiteral("alpha");
    QTest::newRow("case sensitive") << QStringLiteral("Alpha") << QStringLiteral("alpha");
    QTest::newRow("accented after ASCII") << QStringLiteral("beta") << QStringLiteral("\u00C9mile");
    QTest::newRow("prefix first") << QStringLiteral("Al") << QStringLiteral("Alpha");
    // U+FF21 (fullwidth A) is below U+1D400 as a scalar value, though above it as UTF-16 units.
    QTest::newRow("beyond the BMP") << QStringLiteral("\uFF21") << QString::fromUcs4(U"\U0001D400");
    // "E" + U+0301 compares as É (U+00C9), which is above 'F' (U+0046). Compared unit by unit, 'E'
    // alone would have sorted before 'F'.
    QTest::newRow("decomposed sorts as composed") << QStringLiteral("F") << QStringLiteral("E\u0301");
}

void TestSongRecords::scalarValueOrder()
{
    QFETCH(QString, smaller);
    QFETCH(QString, larger);
    QVERIFY(UnicodeText::compareScalarValues(smaller, larger) < 0);
    QVERIFY(UnicodeText::compareScalarValues(larger, smaller) > 0);
    // The composed é and e + U+0301 compare as 0, a check repeated for every row.
    QCOMPARE(UnicodeText::compareScalarValues(QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301")), 0);
}

QTEST_GUILESS_MAIN(TestSongRecords)
#include "tst_songrecords.moc"
