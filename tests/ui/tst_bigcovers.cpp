// Big covers in the running views: songs whose embedded covers are 1000, 4000 and 6000 pixels
// square (JPEG in FLAC, PNG in MP3), scanned by the real library manager into the cover folder and
// shown by the main window offscreen. Every cover shows (6000 x 6000 is past Qt's 128 MB image
// allocation limit when decoded whole), and what each view holds is decoded at the size the view
// shows it: the album cells, the album detail, the player bar, the lyrics panel and its backdrop,
// the song-information window and the statistics' covers.
#include "AlbumGridState.h"
#include "AudioFixtures.h"
#include "CoverArtLoader.h"
#include "CoverImageLoader.h"
#include "CoverImageProvider.h"
#include "DataManager.h"
#include "MainViewController.h"
#include "MainWindowFixture.h"
#include "Paths.h"
#include "PlayModeTab.h"
#include "RegularFile.h"
#include "SongInfoWindowManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <memory>

namespace {

struct BigSong
{
    QString file;
    QString album;
    int side;
    QString pictureFormat; // "jpg" or "png"
};

QList<BigSong> bigSongs()
{
    return {{QStringLiteral("a.flac"), QStringLiteral("One Thousand"), 1000, QStringLiteral("jpg")},
            {QStringLiteral("b.flac"), QStringLiteral("Four Thousand"), 4000, QStringLiteral("jpg")},
            {QStringLiteral("c.flac"), QStringLiteral("Six Thousand"), 6000, QStringLiteral("jpg")},
            {QStringLiteral("d.mp3"), QStringLiteral("Six Thousand PNG"), 6000, QStringLiteral("png")}};
}

// A picture of bars made by ffmpeg at the given side.
QByteArray bars(const QString &folder, int side, const QString &format)
{
    const QString path = QStringLiteral("%1/bars-%2.%3").arg(folder).arg(side).arg(format);
    QString error;
    if (!AudioFixtures::run(QStringLiteral("ffmpeg"),
                            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("smptebars=size=%1x%1").arg(side), QStringLiteral("-frames:v"),
                             QStringLiteral("1"), QStringLiteral("-pix_fmt"),
                             format == QStringLiteral("png") ? QStringLiteral("rgb24") : QStringLiteral("yuvj420p"),
                             path},
                            &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Image item inside a named item, or the item itself when it is one.
QQuickItem *imageIn(QQuickItem *item)
{
    if (!item || item->inherits("QQuickImage"))
        return item;
    for (QQuickItem *child : item->childItems())
        if (child->inherits("QQuickImage"))
            return child;
    return nullptr;
}

// What the provider holds for the URL an Image shows.
QSize heldFor(QQuickItem *image)
{
    return image ? CoverImageProvider::image(image->property("source").toUrl()).size() : QSize();
}

constexpr int imageReady = 1;

} // namespace

class BigCoversTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decodeSizeFillsTheFrame_data();
    void decodeSizeFillsTheFrame();
    void loaderDecodesAtTheShownSize_data();
    void loaderDecodesAtTheShownSize();
    void nowPlayingArtwork();
    void albumCellsAndDetail();
    void playerBarAndLyrics();
    void songInfoAndStatisticsCovers();

private:
    std::unique_ptr<MainWindowFixture> openWindow();
    Song songOf(MainWindowFixture &fixture, const QString &album) const;

    std::unique_ptr<TestEnvironment> m_environment;
    QTemporaryDir m_music;
    QTemporaryDir m_pictures;
    QHash<qint64, double> m_durations;
};

void BigCoversTest::initTestCase()
{
    QVERIFY(m_music.isValid() && m_pictures.isValid());
    for (const BigSong &song : bigSongs()) {
        AudioFixtures::Tags tags;
        tags.title = song.album + QStringLiteral(" Song");
        tags.artist = QStringLiteral("Big");
        tags.album = song.album;
        tags.picture = bars(m_pictures.path(), song.side, song.pictureFormat);
        QVERIFY(!tags.picture.isEmpty());
        const QString path = m_music.filePath(song.file);
        QString error;
        QVERIFY2(AudioFixtures::makeAudio(path, tags, 0.2, &error), qPrintable(error));
        m_durations.insert(QFileInfo(path).size(), 0.2);
    }
}

void BigCoversTest::init()
{
    m_environment = std::make_unique<TestEnvironment>();
    CoverImageCache::clear();
    QVERIFY(MainWindowFixture::useMusicFolder(m_music.path()));
}

void BigCoversTest::cleanup()
{
    for (QQuickWindow *window : SongInfoWindowManager::shared().windows())
        window->close();
    QTRY_VERIFY(SongInfoWindowManager::shared().windows().isEmpty());
    m_environment.reset();
}

std::unique_ptr<MainWindowFixture> BigCoversTest::openWindow()
{
    auto fixture = std::make_unique<MainWindowFixture>();
    fixture->audio.durationsBySize = m_durations;
    if (!fixture->load() || !fixture->waitForLibrary(int(bigSongs().size())))
        return nullptr;
    return fixture;
}

Song BigCoversTest::songOf(MainWindowFixture &fixture, const QString &album) const
{
    for (const Song &song : fixture.dataManager()->loadedSongs())
        if (song.album() == album)
            return song;
    return {};
}

void BigCoversTest::decodeSizeFillsTheFrame_data()
{
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("decoded");
    QTest::addRow("square") << QSize(6000, 6000) << QSize(120, 120) << QSize(120, 120);
    // Covers the frame: the crop loses the sides, not sharpness.
    QTest::addRow("wide") << QSize(3000, 1500) << QSize(120, 120) << QSize(240, 120);
    QTest::addRow("tall") << QSize(1500, 3000) << QSize(280, 280) << QSize(280, 560);
    QTest::addRow("smaller than the frame") << QSize(100, 80) << QSize(120, 120) << QSize(100, 80);
    // Covering the frame would take 9600 x 120: fitted into four frames instead.
    QTest::addRow("a strip") << QSize(8000, 100) << QSize(120, 120) << QSize(480, 6);
    QTest::addRow("no frame") << QSize(6000, 6000) << QSize() << QSize(6000, 6000);
}

void BigCoversTest::decodeSizeFillsTheFrame()
{
    QFETCH(QSize, full);
    QFETCH(QSize, frame);
    QFETCH(QSize, decoded);
    QCOMPARE(RegularFile::decodeSize(full, frame), decoded);
    // A cover read for the frame serves it, and a larger frame reads again.
    const DecodedCover cover{QImage(decoded, QImage::Format_RGB32), decoded == full ? QString() : QStringLiteral("f"), full};
    QVERIFY(cover.serves(frame));
    if (decoded != full)
        QVERIFY(!cover.serves(frame * 2));
}

void BigCoversTest::loaderDecodesAtTheShownSize_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QSizeF>("shown");
    QTest::addColumn<QSize>("decoded");
    QTest::addRow("1000 in a 120 cell") << 1000 << QSizeF(120, 120) << QSize(120, 120);
    QTest::addRow("4000 in a 120 cell") << 4000 << QSizeF(120, 120) << QSize(120, 120);
    QTest::addRow("6000 in a 120 cell") << 6000 << QSizeF(120, 120) << QSize(120, 120);
    QTest::addRow("6000 in a 30 thumbnail") << 6000 << QSizeF(30, 30) << QSize(30, 30);
    // Smaller than the frame: the whole picture, never enlarged.
    QTest::addRow("1000 in a 2000 frame") << 1000 << QSizeF(2000, 2000) << QSize(1000, 1000);
}

void BigCoversTest::loaderDecodesAtTheShownSize()
{
    QFETCH(int, side);
    QFETCH(QSizeF, shown);
    QFETCH(QSize, decoded);
    // A cover as the scan writes it: a JPEG of the picture's size in the cover folder.
    QVERIFY(QDir().mkpath(Paths::coversFolder()));
    const QString name = QStringLiteral("Big_%1.jpg").arg(side);
    QVERIFY(QFile::copy(QStringLiteral("%1/bars-%2.jpg").arg(m_pictures.path()).arg(side),
                        Paths::coversFolder() + QLatin1Char('/') + name));

    QObject context;
    std::optional<DecodedCover> cover;
    QVERIFY(CoverImageLoader::read(name, shown, true, &context, [&](const DecodedCover &got) { cover = got; }));
    QTRY_VERIFY(cover.has_value());
    QCOMPARE(cover->image.size(), decoded);
    QCOMPARE(cover->fullSize, QSize(side, side));
    QCOMPARE(cover->source.isEmpty(), decoded.width() == side);
    // Sharp: the bars' edges stay edges, not a smear over the cell.
    const QImage image = cover->image.convertToFormat(QImage::Format_RGB32);
    const int y = image.height() / 3;
    QVERIFY(qGray(image.pixel(image.width() / 14, y)) > 150); // the grey bar
    QVERIFY(qBlue(image.pixel(image.width() - 1 - image.width() / 14, y)) > 150); // the blue bar
    QVERIFY(qRed(image.pixel(image.width() - 1 - image.width() / 14, y)) < 60);
}

void BigCoversTest::nowPlayingArtwork()
{
    // MPRIS hands the desktop the file itself, once it is known to decode.
    QVERIFY(QDir().mkpath(Paths::coversFolder()));
    const QString path = Paths::coversFolder() + QStringLiteral("/Big_Artwork.jpg");
    QVERIFY(QFile::copy(m_pictures.filePath(QStringLiteral("bars-6000.jpg")), path));
    const Song song(QStringLiteral("T"), QStringLiteral("Big"), QStringLiteral("Artwork"), 0, 0, {}, 1.0,
                    m_music.filePath(QStringLiteral("c.flac")), QStringLiteral("Big_Artwork.jpg"));
    std::optional<std::optional<QString>> answer;
    QObject context;
    CoverArtLoader::load(song, &context, [&](std::optional<QString> file) { answer = file; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<QString>(path));
}

void BigCoversTest::albumCellsAndDetail()
{
    auto window = openWindow();
    QVERIFY(window);
    for (const Song &song : window->dataManager()->loadedSongs())
        QVERIFY2(song.coverImagePath() != Song::defaultCover, qPrintable(song.album()));
    window->controller()->setSelectedTab(PlayModeTab::Albums);
    QTRY_COMPARE(window->item(QStringLiteral("tabContent_%1").arg(PlayModeTab::Albums))->opacity(), 1.0);

    for (int cell = 0; cell < bigSongs().size(); ++cell) {
        QQuickItem *item = window->item(QStringLiteral("albumCell_%1").arg(cell));
        QTRY_VERIFY2(item->property("hasCover").toBool(), qPrintable(QString::number(cell)));
        // Held at the cell's 120 x 120, whatever the picture's size.
        QCOMPARE(CoverImageProvider::image(item->property("coverSource").toUrl()).size(), QSize(120, 120));
        QQuickItem *picture = imageIn(item->findChild<QQuickItem *>(QStringLiteral("coverPicture")));
        QCOMPARE(picture->property("status").toInt(), imageReady);
        QCOMPARE(picture->property("implicitWidth").toDouble(), 120.0);
    }

    // The detail shows the cell's cover in a larger frame: read again at 280, not enlarged from 120.
    window->click(QStringLiteral("albumCell_2"));
    QTRY_VERIFY(window->find(QStringLiteral("detailCoverPicture")));
    QQuickItem *detail = imageIn(window->item(QStringLiteral("detailCoverPicture")));
    QTRY_COMPARE(detail->property("status").toInt(), imageReady);
    QCOMPARE(detail->property("implicitWidth").toDouble(), 280.0);
    QCOMPARE(heldFor(detail), QSize(280, 280));
    QQuickItem *backdrop = imageIn(
        window->item(QStringLiteral("albumBackdrop"))->findChild<QQuickItem *>(QStringLiteral("backdropCover")));
    QTRY_COMPARE(backdrop->property("status").toInt(), imageReady);
    window->render(QStringLiteral("bigcovers-album-detail.png"));
}

void BigCoversTest::playerBarAndLyrics()
{
    auto window = openWindow();
    QVERIFY(window);
    for (const QString &album : {QStringLiteral("Six Thousand PNG"), QStringLiteral("Four Thousand")}) {
        window->player.playSong(songOf(*window, album));
        QQuickItem *bar = imageIn(window->item(QStringLiteral("playerCover")));
        QTRY_COMPARE(bar->property("status").toInt(), imageReady);
        QTRY_COMPARE(heldFor(bar), QSize(50, 50));
    }

    window->click(QStringLiteral("playerCover"));
    QTRY_VERIFY(window->find(QStringLiteral("lyricsCover")));
    QQuickItem *lyrics = imageIn(window->item(QStringLiteral("lyricsCover")));
    QTRY_COMPARE(lyrics->property("status").toInt(), imageReady);
    QCOMPARE(lyrics->property("implicitWidth").toDouble(), 280.0);
    QCOMPARE(heldFor(lyrics), QSize(280, 280));
    QQuickItem *backdrop = imageIn(window->item(QStringLiteral("lyricsBackdrop"))->findChild<QQuickItem *>(
        QStringLiteral("backdropCover")));
    QTRY_COMPARE(backdrop->property("status").toInt(), imageReady);
    window->render(QStringLiteral("bigcovers-lyrics.png"));

    // The next song: the panel reads its own cover, at its own size.
    window->player.playSong(songOf(*window, QStringLiteral("Six Thousand")));
    QTRY_VERIFY(heldFor(lyrics) == QSize(280, 280) && lyrics->property("status").toInt() == imageReady);
}

void BigCoversTest::songInfoAndStatisticsCovers()
{
    auto window = openWindow();
    QVERIFY(window);
    const Song song = songOf(*window, QStringLiteral("Six Thousand"));

    QQuickWindow *info = SongInfoWindowManager::shared().openWindow(*qmlEngine(window->item(QStringLiteral("playerCover"))), song);
    QVERIFY(info);
    QQuickItem *infoCover = imageIn(info->findChild<QQuickItem *>(QStringLiteral("coverImage")));
    QVERIFY(infoCover);
    QTRY_COMPARE(infoCover->property("status").toInt(), imageReady);
    QCOMPARE(heldFor(infoCover), QSize(200, 200));

    // The statistics' cover, at the size its row gives it.
    QQmlComponent component(qmlEngine(window->item(QStringLiteral("playerCover"))));
    component.setData(QByteArrayLiteral("import QtQuick\nimport Quavermill.Ui\n"
                                        "AlbumCoverImage { width: 44; height: 44; radius: 6; "
                                        "theme: QtObject { property color primaryTextColor: \"black\" } }"),
                      QUrl());
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{QStringLiteral("coverName"), song.coverImagePath()}}));
    QVERIFY2(made, qPrintable(component.errorString()));
    auto *statisticsCover = qobject_cast<QQuickItem *>(made.get());
    statisticsCover->setParentItem(window->window()->contentItem());
    QQuickItem *picture = statisticsCover->findChild<QQuickItem *>(QStringLiteral("coverPicture"));
    QTRY_COMPARE(picture->property("status").toInt(), imageReady);
    QCOMPARE(heldFor(picture), QSize(44, 44));
    QCOMPARE(picture->property("implicitWidth").toDouble(), 44.0);
}

QTEST_MAIN(BigCoversTest)
#include "tst_bigcovers.moc"
