/*
 * Tests how MusicFileScanner names and stores album covers. coverFileName builds a file name from
 * an artist and an album. saveCoverImage writes a picture as a JPEG into the MusicCovers folder
 * under the test environment's documents folder. The environment is made once per run, and init
 * clears the cover folder before every test so no test sees another's covers. Each data function
 * supplies rows that the test of the same name fetches, and console lines are captured and
 * compared exactly.
 */
#include "AudioFixtures.h"
#include "MusicFileScanner.h"
#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <memory>


class TestCoverCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void coverFileName_data();
    void coverFileName();
    void longNamesKeepTheirCover_data();
    void longNamesKeepTheirCover();
    void savesJpegAtThePictureSize();
    void existingCoverStaysUntouched();
    void notAnImageGivesDefault();
    void unwritableFolderGivesDefault();

private:
    QString coverFolder() const { return m_environment->documentsFolder() + QStringLiteral("/MusicCovers"); }

    // Made once in initTestCase and kept for every test, so coverFolder names the same place
    // throughout.
    std::unique_ptr<TestEnvironment> m_environment;
};

void TestCoverCache::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
}

void TestCoverCache::init()
{
    // Removes the covers an earlier test stored. The remove below deletes the plain file that
    // unwritableFolderGivesDefault puts where the folder belongs, so later tests can make the
    // folder again.
    QDir(coverFolder()).removeRecursively();
    QFile::remove(coverFolder());
}

void TestCoverCache::coverFileName_data()
{
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QString>("name");
    // The artist and album are joined by an underscore, and spaces, colons, slashes and question
    // marks become underscores: "Live: A/B?" gives "Live__A_B_", two underscores for the colon and
    // the space after it.
    QTest::newRow("colon, slash, question mark") << QStringLiteral("Some Artist") << QStringLiteral("Live: A/B?")
                                                 << QStringLiteral("Some_Artist_Live__A_B_.jpg");
    QTest::newRow("slash in artist") << QStringLiteral("Rock/Pop") << QStringLiteral("Back in Time")
                                     << QStringLiteral("Rock_Pop_Back_in_Time.jpg");
    // An empty artist still keeps the joining underscore.
    QTest::newRow("empty artist") << QString() << QStringLiteral("Demo") << QStringLiteral("_Demo.jpg");
    QTest::newRow("outer spaces trimmed") << QStringLiteral(" Two Words ") << QStringLiteral("???")
                                          << QStringLiteral("Two_Words____.jpg");
    QTest::newRow("the other forbidden characters")
        << QStringLiteral("A\\B|C*D\"E") << QStringLiteral("<x>") << QStringLiteral("A_B_C_D_E__x_.jpg");
    // Only the listed characters and spaces are replaced: the tab and line break stay inside the
    // name.
    QTest::newRow("inner tab and line break stay") << QStringLiteral("Tab\tInside") << QStringLiteral("Line\nBreak")
                                                   << QStringLiteral("Tab\tInside_Line\nBreak.jpg");
    // No-break spaces at the ends are trimmed like ordinary ones.
    QTest::newRow("no-break spaces trimmed") << QStringLiteral("\u00A0Wide\u00A0") << QStringLiteral("x")
                                             << QStringLiteral("Wide_x.jpg");
    QTest::newRow("case and CJK kept") << QStringLiteral("周杰伦") << QStringLiteral("Jay") << QStringLiteral("周杰伦_Jay.jpg");

    // A file name takes 255 bytes at most. A longer one is cut between characters and ends in a
    // hash of the whole name (the first 16 hex digits of its SHA-256), the same at every scan.
    QTest::newRow("255 bytes stay")
        << QString(125, u'a') << QString(125, u'b')
        << QString(125, u'a') + QLatin1Char('_') + QString(125, u'b') + QStringLiteral(".jpg");
    // 125 + 1 + 126 + 4 is 256 bytes, one too many. The kept part is 125 + 1 + 108 = 234 bytes,
    // and the dash, 16 hex digits and ".jpg" add 21, giving exactly 255.
    QTest::newRow("256 bytes shortened")
        << QString(125, u'a') << QString(126, u'b')
        << QString(125, u'a') + QLatin1Char('_') + QString(108, u'b') + QStringLiteral("-c341d88abd36eea8.jpg");
    // Each 周 is three bytes in UTF-8. 1 + 77 × 3 = 232, plus 21 is 253; one more character would
    // make 256, so the cut falls between characters.
    QTest::newRow("CJK cut between characters")
        << QStringLiteral("x") + QString(100, u'周') << QStringLiteral("Jay")
        << QStringLiteral("x") + QString(77, u'周') + QStringLiteral("-db201c9eff99f415.jpg");
    // Each emoji is a surrogate pair in the text and four bytes on disk.
    QTest::newRow("emoji cut between characters")
        << QStringLiteral("a") + QStringLiteral("🎵").repeated(70) << QStringLiteral("b")
        << QStringLiteral("a") + QStringLiteral("🎵").repeated(58) + QStringLiteral("-ecf77597f2cecb80.jpg");
    // Both names shorten to the same 234 x's, but the hash covers the whole name, so the two
    // volumes get different files.
    QTest::newRow("long, ending in 1") << QString(250, u'x') << QStringLiteral("Volume 1")
                                       << QString(234, u'x') + QStringLiteral("-439414620cde72b8.jpg");
    QTest::newRow("long, ending in 2") << QString(250, u'x') << QStringLiteral("Volume 2")
                                       << QString(234, u'x') + QStringLiteral("-214969b52e88a808.jpg");
}

void TestCoverCache::coverFileName()
{
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QFETCH(QString, name);
    QCOMPARE(MusicFileScanner::coverFileName(artist, album), name);
    // This holds for every row, including names that were never shortened.
    QVERIFY(QFile::encodeName(name).size() <= 255);
}

void TestCoverCache::longNamesKeepTheirCover_data()
{
    // The container that makeAudio writes the tagged song in; the cover should be found the same
    // way in each.
    QTest::addColumn<QString>("format");
    QTest::addRow("MP3") << QStringLiteral("mp3");
    QTest::addRow("FLAC") << QStringLiteral("flac");
}

void TestCoverCache::longNamesKeepTheirCover()
{
    QFETCH(QString, format);
    QTemporaryDir music;
    QVERIFY(music.isValid());
    const QString song = music.filePath(QStringLiteral("long.") + format);
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("Long Names");
    // 180 and 120 bytes of UTF-8: together past what a file name may take.
    tags.artist = QStringLiteral("管弦乐团").repeated(15);
    tags.album = QStringLiteral("交响曲全集").repeated(8);
    // A 48 × 48 picture, whose size the stored JPEG must keep.
    tags.picture = AudioFixtures::pngImage(Qt::blue, 48);
    QString error;
    QVERIFY2(AudioFixtures::makeAudio(song, tags, 0.2, &error), qPrintable(error));

    MusicFileScanner scanner;
    const std::optional<Song> read = scanner.extractMetadata(song);
    QVERIFY(read);
    // Computed from the same tags, so the song's cover path must equal exactly what coverFileName
    // gives for them.
    const QString name = MusicFileScanner::coverFileName(tags.artist, tags.album);
    QCOMPARE(read->coverImagePath(), name);
    // Shown from the cover folder: a JPEG of the picture's size.
    const std::optional<QString> path = Song::coverFilePath(read->coverImagePath());
    QVERIFY(path);
    QImageReader stored(*path);
    QCOMPARE(stored.format(), QByteArray("jpeg"));
    QCOMPARE(stored.size(), QSize(48, 48));
    // The next scan finds the same file.
    const std::optional<Song> again = scanner.extractMetadata(song);
    QVERIFY(again);
    QCOMPARE(again->coverImagePath(), name);
    // After two scans there is still only one file: the second scan reuses the stored cover rather
    // than adding another.
    QCOMPARE(QDir(coverFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestCoverCache::savesJpegAtThePictureSize()
{
    const MusicFileScanner scanner;
    // A 40 × 30 PNG made in memory. Its unequal sides show whether the JPEG keeps width and height
    // apart.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    // Collects the console lines printed from here until finish is called.
    ConsoleCapture console;
    const QString name = scanner.saveCoverImage(png, QStringLiteral("A/B"), QStringLiteral("Album"));
    // Exactly one line is printed, naming the stored file.
    QCOMPARE(console.finish(), QStringList{QStringLiteral("封面已保存: A_B_Album.jpg")});
    QCOMPARE(name, QStringLiteral("A_B_Album.jpg"));
    QImageReader reader(coverFolder() + QLatin1Char('/') + name);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(40, 30));
    // Only the cover itself is left: the temporary file was renamed into place.
    QCOMPARE(QDir(coverFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestCoverCache::existingCoverStaysUntouched()
{
    const MusicFileScanner scanner;
    const QString stored = coverFolder() + QStringLiteral("/A_B_Album.jpg");
    // The stored bytes are not an image; they only mark whether the file is rewritten.
    QVERIFY(AudioFixtures::writeFile(stored, "first"));
    ConsoleCapture console;
    // The artist A:B names the file that A/B stored: the first picture stays.
    const QString name = scanner.saveCoverImage(AudioFixtures::pngImage(Qt::red), QStringLiteral("A:B"),
                                                QStringLiteral("Album"));
    QCOMPARE(console.finish(), QStringList{QStringLiteral("封面文件已存在: A_B_Album.jpg")});
    QCOMPARE(name, QStringLiteral("A_B_Album.jpg"));
    // The original bytes remain, so saveCoverImage does not overwrite a file that already has the
    // name.
    QCOMPARE(Fixtures::readFile(stored), QByteArray("first"));
}

void TestCoverCache::notAnImageGivesDefault()
{
    const MusicFileScanner scanner;
    ConsoleCapture console;
    // Bytes that are not a picture, and empty bytes below, both give "default_album".
    QCOMPARE(scanner.saveCoverImage("not a picture", QStringLiteral("A"), QStringLiteral("B")),
             QStringLiteral("default_album"));
    QCOMPARE(scanner.saveCoverImage(QByteArray(), QStringLiteral("A"), QStringLiteral("B")),
             QStringLiteral("default_album"));
    // These failures print nothing and store nothing.
    QVERIFY(console.finish().isEmpty());
    QVERIFY(QDir(coverFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A null image yields no JPEG data.
    QVERIFY(!MusicFileScanner::jpegData(QImage(), 0.8));
}

void TestCoverCache::unwritableFolderGivesDefault()
{
    // A plain file where the folder should be: the folder cannot be made, even by the superuser.
    QVERIFY(AudioFixtures::writeFile(coverFolder(), "in the way"));
    const MusicFileScanner scanner;
    ConsoleCapture console;
    QCOMPARE(scanner.saveCoverImage(AudioFixtures::pngImage(Qt::red), QStringLiteral("A"), QStringLiteral("B")),
             QStringLiteral("default_album"));
    const QStringList lines = console.finish();
    // Exactly one line is printed. Only its prefix is checked, since the error text after it is
    // not fixed here.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("保存封面失败: ")), qPrintable(lines.first()));
}

QTEST_GUILESS_MAIN(TestCoverCache)
#include "tst_covercache.moc"
