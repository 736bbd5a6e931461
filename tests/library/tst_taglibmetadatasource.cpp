// The TagLib metadata source on real FLAC and Ogg Vorbis files that carry several pictures, and
// its stream over an opened file against TagLib's own FileStream.
#include "TagLibDescriptorStream.h"
#include "TagLibMetadataSource.h"
#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/tfilestream.h>

#include <cstdio>

using namespace Fixtures;

namespace {

// Picture types of the FLAC PICTURE block.
constexpr quint32 kOther = 0;
// The other picture types named in the rows, all valid FLAC picture type numbers.
constexpr quint32 kFrontCover = 3;
constexpr quint32 kBackCover = 4;
constexpr quint32 kArtist = 8;

// One distinct picture per type, so a chosen picture names the type it came from.
QByteArray pictureFor(quint32 type)
{
    // The hue is type × 40 mod 360: type 0 gives 0, 3 gives 120, 4 gives 160 and 8 gives 320, so
    // every type used yields different image bytes.
    return pngImage(QColor::fromHsv(int(type) * 40 % 360, 200, 200), 8);
}

QList<QByteArray> artworkOf(const QString &path)
{
    // A file the source cannot open gives an empty list, which fails the comparison in the test.
    const auto source = TagLibMetadataSource::open(OpenedAudioFile(path));
    if (!source)
        return {};
    QList<QByteArray> pictures;
    const auto items = source->loadMetadata();
    // Every artwork item is collected, not just the first, so the test can demand exactly one.
    for (const MetadataItem &item : *items.value) {
        if (item.commonKey == MetadataCommonKey::artwork)
            pictures << std::get<QByteArray>(item.value);
    }
    return pictures;
}

// 3000 bytes that differ from offset to offset, so that a read names where it was made.
QByteArray patternBytes()
{
    QByteArray bytes(3000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Runs the steps on a stream and notes what each one answers. Steps: "read N", "seek N" (from the
// start), "seekCurrent N", "seekEnd N", "tell", "length", "append N" (N bytes added to the file
// through its path).
QStringList runSteps(TagLib::IOStream &stream, const QString &path, const QStringList &steps)
{
    QStringList trace;
    for (const QString &step : steps) {
        const QString name = step.section(QLatin1Char(' '), 0, 0);
        // For steps with no number, such as "tell" or "length", the second section is empty and
        // toLongLong gives 0.
        const qint64 number = step.section(QLatin1Char(' '), 1, 1).toLongLong();
        if (name == QLatin1String("read")) {
            const TagLib::ByteVector block = stream.readBlock(static_cast<unsigned long>(number));
            const QByteArray bytes(block.data(), qsizetype(block.size()));
            // Recording the size and an MD5 of the bytes lets two streams be compared on content
            // without storing whole blocks.
            trace << QStringLiteral("read %1 bytes %2")
                         .arg(bytes.size())
                         .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        } else if (name == QLatin1String("seek")) {
            stream.seek(long(number), TagLib::IOStream::Beginning);
        } else if (name == QLatin1String("seekCurrent")) {
            stream.seek(long(number), TagLib::IOStream::Current);
        } else if (name == QLatin1String("seekEnd")) {
            stream.seek(long(number), TagLib::IOStream::End);
        } else if (name == QLatin1String("tell")) {
            trace << QStringLiteral("tell %1").arg(stream.tell());
        } else if (name == QLatin1String("length")) {
            trace << QStringLiteral("length %1").arg(stream.length());
        } else if (name == QLatin1String("append")) {
            // The bytes are added through a separate QFile, so a later "length" shows whether the
            // stream sees changes made outside it.
            QFile file(path);
            if (!file.open(QIODevice::Append) || file.write(QByteArray(int(number), 'z')) != number)
                trace << QStringLiteral("append failed");
        }
    }
    return trace;
}

} // namespace

class TestTagLibMetadataSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneArtworkOfSeveralPictures_data();
    void oneArtworkOfSeveralPictures();
    void streamAnswersAsFileStream_data();
    void streamAnswersAsFileStream();
    void streamRefusesWrites();
    void streamReadsTheOpenedFile();

private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTagLibMetadataSource::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestTagLibMetadataSource::oneArtworkOfSeveralPictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<quint32>>("types");
    QTest::addColumn<quint32>("chosen");
    for (const QString &format : {QStringLiteral("flac"), QStringLiteral("ogg")}) {
        // The front cover is chosen whatever its place in the file.
        QTest::addRow("%s: front, then back", qPrintable(format)) << format << QList<quint32>{kFrontCover, kBackCover} << kFrontCover;
        QTest::addRow("%s: back, then front", qPrintable(format)) << format << QList<quint32>{kBackCover, kFrontCover} << kFrontCover;
        // With no front cover, the first picture in file order wins, not the last.
        QTest::addRow("%s: no front: the first", qPrintable(format)) << format << QList<quint32>{kBackCover, kArtist, kOther} << kBackCover;
        QTest::addRow("%s: one picture", qPrintable(format)) << format << QList<quint32>{kArtist} << kArtist;
    }
}

// Every picture used to become an artwork item and the last one won: usually the back cover.
void TestTagLibMetadataSource::oneArtworkOfSeveralPictures()
{
    QFETCH(QString, format);
    QFETCH(QList<quint32>, types);
    QFETCH(quint32, chosen);
    // The data tag becomes part of the file name, with spaces, colons and commas turned into '_'.
    // For example, "flac: front, then back" with 2 types gives flac__front__then_back-2.flac.
    const QString name = QStringLiteral("%1-%2.%3")
                             .arg(QString::fromUtf8(QTest::currentDataTag()))
                             .arg(types.size())
                             .arg(format)
                             .replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'))
                             .replace(QLatin1Char(','), QLatin1Char('_'));
    QString path;
    if (format == QLatin1String("flac")) {
        path = makeFlac(m_dir->path(), name, {QStringLiteral("TITLE=t")});
        QVERIFY(!path.isEmpty());
        for (quint32 type : types) {
            const QString picture = writeFile(m_dir->path(), QStringLiteral("p%1.png").arg(type), pictureFor(type));
            // The picture specification leaves the MIME type, description and dimensions fields
            // empty, so metaflac takes them from the PNG. Each call adds one more picture block,
            // in row order.
            QVERIFY(run(QStringLiteral("metaflac"),
                        {QStringLiteral("--import-picture-from=%1||||%2").arg(type).arg(picture), path}));
        }
    } else {
        QStringList comments{QStringLiteral("TITLE=t")};
        for (quint32 type : types) {
            // In Ogg the pictures are base64 PICTURE bodies in METADATA_BLOCK_PICTURE comments,
            // listed in row order.
            const QByteArray block = Picture{type, "image/png", "", pictureFor(type)}.body();
            comments << QStringLiteral("METADATA_BLOCK_PICTURE=") + QString::fromLatin1(block.toBase64());
        }
        path = makeOgg(m_dir->path(), name, comments);
        QVERIFY(!path.isEmpty());
    }
    QCOMPARE(artworkOf(path), QList<QByteArray>{pictureFor(chosen)});
}

void TestTagLibMetadataSource::streamAnswersAsFileStream_data()
{
    QTest::addColumn<QStringList>("steps");
    // Steps are written as one comma-separated string per row.
    const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
    QTest::newRow("reads in turn") << steps("read 5,tell,read 1024,read 1025,tell");
    QTest::newRow("short read at the end") << steps("seekEnd -3,read 10,tell,read 10,tell");
    // Reads far larger than the 3000-byte file must return only what is there and leave the
    // position at the end.
    QTest::newRow("huge read from the start") << steps("read 1099511627776,tell");
    QTest::newRow("huge read from the middle") << steps("seek 1000,read 4294967296,tell");
    QTest::newRow("read larger than the file") << steps("seek 2000,read 3001,tell");
    QTest::newRow("empty read") << steps("read 0,tell");
    // After seeking past the end, reads return nothing, and length must still report the file's
    // real size.
    QTest::newRow("seek past the end") << steps("seek 5000,tell,read 10,tell,read 2000,tell,length");
    QTest::newRow("seek before the start") << steps("seek 100,seekCurrent -200,tell,seekEnd -5000,tell,seek -1,tell,read 4");
    QTest::newRow("relative seeks") << steps("seek 100,seekCurrent 50,tell,seekEnd -10,tell,read 20,seekCurrent -15,read 5");
    QTest::newRow("length keeps the position") << steps("seek 7,length,tell,read 3");
    // The append in the middle checks that length is read again from the file each time, not
    // cached when the stream opened.
    QTest::newRow("length follows the file") << steps("length,read 10,append 500,length,tell,seekEnd -4,read 10");
}

// The stream stands in for TagLib's FileStream: every answer must be the one FileStream gives.
void TestTagLibMetadataSource::streamAnswersAsFileStream()
{
    QFETCH(QStringList, steps);
    const QString path = m_dir->path() + QStringLiteral("/pattern.bin");

    // Written before each run, because an "append" step during the reference run grows the file.
    writeFile(m_dir->path(), QStringLiteral("pattern.bin"), patternBytes());
    QStringList expected;
    {
        // The second argument opens the file read-only. The inner scope closes the reference
        // stream before the tested stream opens the same file.
        TagLib::FileStream reference(QFile::encodeName(path).constData(), true);
        QVERIFY(reference.isOpen());
        expected = runSteps(reference, path, steps);
    }
    writeFile(m_dir->path(), QStringLiteral("pattern.bin"), patternBytes());
    TagLibDescriptorStream stream{OpenedAudioFile(path)};
    QVERIFY(stream.isOpen());
    QCOMPARE(runSteps(stream, path, steps), expected);
}

void TestTagLibMetadataSource::streamRefusesWrites()
{
    const QString path = writeFile(m_dir->path(), QStringLiteral("kept.bin"), patternBytes());
    TagLibDescriptorStream stream{OpenedAudioFile(path)};
    // Each write call below must leave the file bytes untouched and the position at 0.
    QVERIFY(stream.readOnly());
    stream.writeBlock(TagLib::ByteVector("written"));
    stream.insert(TagLib::ByteVector("inserted"), 10, 2);
    stream.removeBlock(0, 100);
    stream.truncate(5);
    QCOMPARE(readFile(path), patternBytes());
    QCOMPARE(stream.tell(), 0L);
    // name() gives back the path in the file-system encoding.
    QCOMPARE(QByteArray(stream.name()), QFile::encodeName(path));
}

// The stream reads the file it was given even once another file has taken its path.
void TestTagLibMetadataSource::streamReadsTheOpenedFile()
{
    const QString path = writeFile(m_dir->path(), QStringLiteral("first.bin"), "first file");
    TagLibDescriptorStream stream{OpenedAudioFile(path)};
    const QString other = writeFile(m_dir->path(), QStringLiteral("other.bin"), "the other, longer file");
    // rename puts the other file under the stream's path. The stream keeps the file it opened, so
    // its length stays 10, the size of "first file", and a read of 100 bytes returns just those 10
    // bytes.
    QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    QCOMPARE(stream.length(), 10L);
    const TagLib::ByteVector block = stream.readBlock(100);
    QCOMPARE(QByteArray(block.data(), qsizetype(block.size())), QByteArray("first file"));
}

QTEST_MAIN(TestTagLibMetadataSource)
#include "tst_taglibmetadatasource.moc"
