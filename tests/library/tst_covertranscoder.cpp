// The cover cache's JPEGs made a row at a time: every picture format a tag carries comes out as a
// JPEG of its own size and colours, and covers far past Qt's image allocation limit (6000 x 6000,
// JPEG and PNG, embedded in real FLAC and MP3 files) are stored rather than dropped.
#include "AudioFixtures.h"
#include "CoverTranscoder.h"
#include "MusicFileScanner.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// A picture made by ffmpeg's encoders from one of its test sources.
QByteArray ffmpegPicture(const QString &folder, const QString &name, const QString &source, const QString &pixelFormat)
{
    const QString path = folder + QLatin1Char('/') + name;
    QString error;
    const bool made = AudioFixtures::run(QStringLiteral("ffmpeg"),
                                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                                          QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-pix_fmt"),
                                          pixelFormat, path},
                                         &error);
    if (!made)
        qWarning("%s", qPrintable(error));
    QFile file(path);
    return made && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray written(const QImage &image, const QByteArray &format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A picture with something in every corner, so that a shift or a mirror shows.
QImage pattern(QImage::Format format)
{
    QImage image(96, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 255 / 95, y * 255 / 63, x < 48 ? 40 : 220, x < 24 ? 128 : 255));
    return image.convertToFormat(format);
}

// Four flat colours of a palette, one of them half transparent.
QImage blocks()
{
    QImage image(96, 64, QImage::Format_Indexed8);
    image.setColorTable({qRgb(200, 30, 40), qRgba(30, 180, 60, 128), qRgb(240, 230, 20), qRgb(20, 40, 210)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x >= 48 ? 1 : 0) + (y >= 32 ? 2 : 0));
    return image;
}

// The mean difference per channel of two pictures of one size, both decoded by Qt.
double meanDifference(const QImage &a, const QImage &b)
{
    // Unpremultiplied: the colours stored under an alpha channel count as they are.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32), right = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * left.width() * left.height());
}

} // namespace

class TestCoverTranscoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void picturesBecomeJpegsOfTheirSize_data();
    void picturesBecomeJpegsOfTheirSize();
    void otherFormatsAreLeftToQt_data();
    void otherFormatsAreLeftToQt();
    void hugeEmbeddedCoversAreStored_data();
    void hugeEmbeddedCoversAreStored();

private:
    QString coverFolder() const { return m_environment->documentsFolder() + QStringLiteral("/MusicCovers"); }

    std::unique_ptr<TestEnvironment> m_environment;
    QTemporaryDir m_pictures;
};

void TestCoverTranscoder::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    QVERIFY(m_pictures.isValid());
}

void TestCoverTranscoder::picturesBecomeJpegsOfTheirSize_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("grey");
    const QString folder = m_pictures.path();
    const QString bars = QStringLiteral("smptebars=size=320x200");
    QTest::addRow("JPEG, colour") << ffmpegPicture(folder, QStringLiteral("c.jpg"), bars, QStringLiteral("yuvj420p"))
                                  << false;
    QTest::addRow("JPEG, grey") << written(pattern(QImage::Format_Grayscale8), "jpeg") << true;
    QTest::addRow("JPEG, progressive") << written(pattern(QImage::Format_RGB32), "jpeg", true) << false;
    QTest::addRow("PNG, RGB") << ffmpegPicture(folder, QStringLiteral("c.png"), bars, QStringLiteral("rgb24")) << false;
    QTest::addRow("PNG, 16-bit grey") << ffmpegPicture(folder, QStringLiteral("g.png"), bars, QStringLiteral("gray16be"))
                                      << true;
    QTest::addRow("PNG, translucent") << written(pattern(QImage::Format_ARGB32), "png") << false;
    QTest::addRow("PNG, palette") << written(blocks(), "png") << false;
}

void TestCoverTranscoder::picturesBecomeJpegsOfTheirSize()
{
    QFETCH(QByteArray, picture);
    QFETCH(bool, grey);
    QVERIFY(!picture.isEmpty());
    std::optional<QByteArray> jpeg = CoverTranscoder::toJpeg(picture, 80);
    QVERIFY(jpeg);

    QBuffer buffer(&*jpeg);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage original = QImage::fromData(picture);
    QCOMPARE(reader.size(), original.size());
    const QImage stored = reader.read();
    QCOMPARE(stored.format() == QImage::Format_Grayscale8, grey);
    // The colours the picture stores, under its alpha channel too, up to JPEG's losses.
    QVERIFY2(meanDifference(stored, original) < 4.0, qPrintable(QString::number(meanDifference(stored, original))));
}

void TestCoverTranscoder::otherFormatsAreLeftToQt_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addRow("GIF") << ffmpegPicture(m_pictures.path(), QStringLiteral("bars.gif"),
                                          QStringLiteral("smptebars=size=64x48"), QStringLiteral("pal8"));
    QTest::addRow("BMP") << written(pattern(QImage::Format_RGB32), "bmp");
    QByteArray truncated = written(pattern(QImage::Format_RGB32), "png");
    truncated.chop(truncated.size() / 2);
    QTest::addRow("PNG cut in half") << truncated;
    QTest::addRow("not a picture") << QByteArray("\xFF\xD8\xFF not really");
}

void TestCoverTranscoder::otherFormatsAreLeftToQt()
{
    QFETCH(QByteArray, picture);
    QVERIFY(!picture.isEmpty());
    QVERIFY(!CoverTranscoder::toJpeg(picture, 80));
}

void TestCoverTranscoder::hugeEmbeddedCoversAreStored_data()
{
    QTest::addColumn<QString>("audioFormat");
    QTest::addColumn<QString>("pictureName");
    QTest::addColumn<QString>("pixelFormat");
    // 6000 x 6000 decodes to 144 MB, past Qt's 128 MB allocation limit.
    QTest::addRow("JPEG in FLAC") << QStringLiteral("flac") << QStringLiteral("big.jpg") << QStringLiteral("yuvj420p");
    QTest::addRow("PNG in FLAC") << QStringLiteral("flac") << QStringLiteral("big.png") << QStringLiteral("rgb24");
    QTest::addRow("JPEG in MP3") << QStringLiteral("mp3") << QStringLiteral("big.jpg") << QStringLiteral("yuvj420p");
    QTest::addRow("PNG in MP3") << QStringLiteral("mp3") << QStringLiteral("big.png") << QStringLiteral("rgb24");
}

void TestCoverTranscoder::hugeEmbeddedCoversAreStored()
{
    QFETCH(QString, audioFormat);
    QFETCH(QString, pictureName);
    QFETCH(QString, pixelFormat);
    QDir(coverFolder()).removeRecursively();
    const QByteArray picture = ffmpegPicture(m_pictures.path(), pictureName,
                                             QStringLiteral("smptebars=size=6000x6000"), pixelFormat);
    QVERIFY(!picture.isEmpty());
    const QString song = m_pictures.filePath(QStringLiteral("song.") + audioFormat);
    AudioFixtures::Tags tags;
    tags.title = QStringLiteral("Wide Sky");
    tags.artist = QStringLiteral("Big Covers");
    tags.album = QStringLiteral("Six Thousand");
    tags.picture = picture;
    QString error;
    QVERIFY2(AudioFixtures::makeAudio(song, tags, 0.2, &error), qPrintable(error));

    MusicFileScanner scanner;
    const std::optional<Song> read = scanner.extractMetadata(song);
    QVERIFY(read);
    QCOMPARE(read->coverImagePath(), QStringLiteral("Big_Covers_Six_Thousand.jpg"));
    // Stored as ever: a JPEG of the picture's own size.
    QImageReader stored(coverFolder() + QLatin1Char('/') + read->coverImagePath());
    QCOMPARE(stored.format(), QByteArray("jpeg"));
    QCOMPARE(stored.size(), QSize(6000, 6000));
    // The bars are where they were: compared with ffmpeg's own reduction of the picture.
    stored.setScaledSize(QSize(120, 120));
    const QImage small = stored.read();
    const QString reference = m_pictures.filePath(QStringLiteral("reference.png"));
    QVERIFY(AudioFixtures::run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                                m_pictures.filePath(pictureName), QStringLiteral("-vf"), QStringLiteral("scale=120:120"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), reference},
                               &error));
    const double difference = meanDifference(small, QImage(reference));
    QVERIFY2(difference < 6.0, qPrintable(QString::number(difference)));
}

QTEST_GUILESS_MAIN(TestCoverTranscoder)
#include "tst_covertranscoder.moc"
