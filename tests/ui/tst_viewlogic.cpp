// The views' pure decisions: number formats, the tab enumeration, the songs tab's state table, the
// icons, cover images and the texts translated at launch.
#include "CoverImageProvider.h"
#include "DisplayFormat.h"
#include "IconImageProvider.h"
#include "LastSongRestorer.h"
#include "LaunchTexts.h"
#include "PlayModeTab.h"
#include "ShadowImageProvider.h"
#include "LibraryTabState.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// Data-driven Qt test slots check each view helper as a plain function, one slot per helper, and
// set up the shared environment once before any of them run.
class ViewLogicTest : public QObject
{
    Q_OBJECT

private slots:
    // Creates the environment once before the first test slot; the member keeps it alive until the
    // test object is destroyed, so every slot runs inside it.
    void initTestCase() { m_environment = std::make_unique<TestEnvironment>(); }

    // Each row gives seconds and the expected m:ss text; the fraction is dropped, not rounded, so
    // 59.9 shows as 0:59.
    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("fraction cut") << 59.9 << "0:59";
        QTest::newRow("one minute") << 60.0 << "1:00";
        // 187.9 is cut to 187 seconds, which is 3 minutes and 7 seconds, and the seconds field is
        // zero-padded to two digits.
        QTest::newRow("seconds padded") << 187.9 << "3:07";
        // Minutes are never split into hours: 3725 seconds is 62 minutes and 5 seconds, so the
        // text is 62:05 rather than 1:02:05.
        QTest::newRow("no hours field") << 3725.0 << "62:05";
        QTest::newRow("75 minutes") << 4503.0 << "75:03";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
        // The seconds are held at the int maximum before splitting: 2147483647 divided by 60 is
        // 35791394, and 35791394 times 60 is 2147483640, which leaves 7 seconds.
        QTest::newRow("beyond int range held") << 1e20 << "35791394:07";
    }
    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(DisplayFormat::duration(seconds), text);
    }

    void volumePercent_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 0.7f << "70%";
        // 0.559 times 100 is 55.9, and cutting gives 55 rather than 56.
        QTest::newRow("cut, not rounded") << 0.559f << "55%";
        QTest::newRow("silent") << 0.0f << "0%";
        QTest::newRow("full") << 1.0f << "100%";
        // Values above 1 are not clamped to 100, so a volume of 1.5 shows as 150%.
        QTest::newRow("edited document above range") << 1.5f << "150%";
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "0%";
        // A product that does not fit in an int is held at the int maximum instead of overflowing.
        QTest::newRow("huge held at int range") << 1e30f << "2147483647%";
    }
    void volumePercent()
    {
        QFETCH(float, volume);
        QFETCH(QString, text);
        QCOMPARE(DisplayFormat::volumePercent(volume), text);
    }

    // Checks the tab order from allCases, the stored raw string and the translation key of each
    // tab, and that every raw value reads back to its own tab.
    void tabRawValues()
    {
        QCOMPARE(PlayModeTab::allCases(), (QList<PlayModeTab::Tab>{PlayModeTab::Songs, PlayModeTab::Albums,
                                                                    PlayModeTab::Favorites, PlayModeTab::Statistics}));
        QStringList raw, keys;
        for (auto tab : PlayModeTab::allCases()) {
            raw << PlayModeTab::rawValue(tab);
            keys << PlayModeTab::titleKey(tab);
            QCOMPARE(PlayModeTab::fromRawValue(PlayModeTab::rawValue(tab)), tab);
        }
        QCOMPARE(raw, (QStringList{QStringLiteral("Songs"), QStringLiteral("Albums"), QStringLiteral("Favorites"),
                                   QStringLiteral("Statistics")}));
        QCOMPARE(keys, (QStringList{QStringLiteral("tab_songs"), QStringLiteral("tab_albums"),
                                    QStringLiteral("tab_favorites"), QStringLiteral("tab_statistics")}));
        // Raw values are matched exactly, so the lower-case spelling and the empty string give no
        // tab.
        QVERIFY(!PlayModeTab::fromRawValue(QStringLiteral("songs")));
        QVERIFY(!PlayModeTab::fromRawValue(QStringLiteral("")));
    }

    // The columns are whether a folder is chosen, whether it holds songs and whether a scan is
    // running, followed by the state the songs tab should show.
    void songsTabState_data()
    {
        QTest::addColumn<bool>("hasFolder");
        QTest::addColumn<bool>("hasSongs");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("state");
        QTest::newRow("no folder") << false << false << false << int(LibraryTabState::NoFolder);
        // A missing folder wins over every other input, even when songs are still listed.
        QTest::newRow("no folder beats songs") << false << true << false << int(LibraryTabState::NoFolder);
        QTest::newRow("no folder while loading") << false << false << true << int(LibraryTabState::NoFolder);
        QTest::newRow("empty folder") << true << false << false << int(LibraryTabState::EmptyFolder);
        // A scan running on a folder with no songs yet gives Loading, not EmptyFolder.
        QTest::newRow("loading stays blank") << true << false << true << int(LibraryTabState::Loading);
        QTest::newRow("songs") << true << true << false << int(LibraryTabState::HasContent);
        // Songs already present are shown even while a scan is still running.
        QTest::newRow("songs while loading") << true << true << true << int(LibraryTabState::HasContent);
    }
    void songsTabState()
    {
        QFETCH(bool, hasFolder);
        QFETCH(bool, hasSongs);
        QFETCH(bool, loading);
        QFETCH(int, state);
        QCOMPARE(int(LibraryTabState::stateFor(hasFolder, hasSongs, loading)), state);
    }

    void consoleListForm()
    {
        // An empty list becomes an empty pair of brackets; items are joined with a comma and a
        // space.
        QCOMPARE(LastSongRestorer::quotedList({}), QStringLiteral("[]"));
        QCOMPARE(LastSongRestorer::quotedList({QStringLiteral("/a/b.mp3"), QStringLiteral("c")}),
                 QStringLiteral("[\"/a/b.mp3\", \"c\"]"));
        // Inside each item, double quotes, backslashes, single quotes and newlines are escaped
        // with a backslash, and the newline is written as the two characters backslash and n.
        QCOMPARE(LastSongRestorer::quotedList({QStringLiteral("say \"hi\"\\it's\n")}),
                 QStringLiteral("[\"say \\\"hi\\\"\\\\it\\'s\\n\"]"));
        // Non-ASCII text passes through unescaped.
        QCOMPARE(LastSongRestorer::quotedList({QStringLiteral("周杰伦/晴天.flac")}), QStringLiteral("[\"周杰伦/晴天.flac\"]"));
    }

    // Every icon the views name exists, and is drawn in the colour asked for.
    void iconsExistAndTakeTheirColour()
    {
        const QStringList names = {QStringLiteral("play.fill"), QStringLiteral("pause.fill"),
                                   QStringLiteral("backward.fill"), QStringLiteral("forward.fill"),
                                   QStringLiteral("heart"), QStringLiteral("heart.fill"), QStringLiteral("repeat"),
                                   QStringLiteral("repeat.1"), QStringLiteral("shuffle"),
                                   QStringLiteral("speaker.fill"), QStringLiteral("speaker.wave.2.fill"),
                                   QStringLiteral("speaker.wave.3.fill"), QStringLiteral("speaker.slash.fill"),
                                   QStringLiteral("music.note"), QStringLiteral("music.note.list"),
                                   QStringLiteral("folder"), QStringLiteral("checkmark"),
                                   QStringLiteral("chevron.compact.down")};
        for (const QString &name : names) {
            QVERIFY2(IconImageProvider::hasIcon(name), qPrintable(name));
            // Each icon is drawn in pure red at 48 by 48, and the scan stops at the first fully
            // opaque pixel.
            const QImage image = IconImageProvider::render(name, QColor(255, 0, 0), QSize(48, 48));
            bool sawColour = false;
            for (int y = 0; y < image.height() && !sawColour; ++y) {
                for (int x = 0; x < image.width() && !sawColour; ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Only fully opaque pixels are compared, because pixels on anti-aliased edges
                    // blend with transparency and would not equal the exact colour.
                    if (pixel.alpha() == 255) {
                        QCOMPARE(pixel, QColor(255, 0, 0));
                        sawColour = true;
                    }
                }
            }
            QVERIFY2(sawColour, qPrintable(name));
        }
        QVERIFY(!IconImageProvider::hasIcon(QStringLiteral("no.such.icon")));
        // A name shaped like a relative path is not accepted as an icon name.
        QVERIFY(!IconImageProvider::hasIcon(QStringLiteral("../icons/play.fill")));
        const QImage unknown = IconImageProvider::render(QStringLiteral("no.such.icon"), Qt::red, QSize(8, 8));
        // An unknown name still returns an image, but a fully transparent one.
        QCOMPARE(unknown.pixelColor(4, 4).alpha(), 0);

        IconImageProvider provider;
        QSize size;
        // The URL path starts with a slash; dropping it leaves the id that the image provider
        // receives.
        const QString id = SystemImages::url(QStringLiteral("play.fill"), QColor(0, 0, 255)).path().mid(1);
        const QImage viaUrl = provider.requestImage(id, &size, QSize(24, 24));
        // The provider reports the size that was requested, and the icon is drawn in the colour
        // encoded in the URL.
        QCOMPARE(size, QSize(24, 24));
        QCOMPARE(viaUrl.pixelColor(12, 12), QColor(0, 0, 255));
    }

    // A cover fills its square: the overflow is cropped around the centre, the corners are cut.
    void coverFillsItsSquare()
    {
        // The image is 200 by 100, red at both sides with a green band across columns 50 to 149,
        // which is the centred 100 by 100 square.
        QImage wide(200, 100, QImage::Format_RGB32);
        wide.fill(Qt::red);
        for (int y = 0; y < 100; ++y)
            for (int x = 50; x < 150; ++x)
                wide.setPixelColor(x, y, Qt::green);
        // The last argument is the corner radius as a fraction of the side, so 4 px on a 30 px
        // square.
        const QImage square = CoverImageProvider::filled(wide, QSize(30, 30), 4.0 / 30.0);
        QCOMPARE(square.size(), QSize(30, 30));
        QCOMPARE(square.pixelColor(15, 15), QColor(Qt::green));
        // Even near the left edge the pixel is green, which shows that the red sides were cropped
        // away and not squeezed in.
        QCOMPARE(square.pixelColor(2, 15), QColor(Qt::green));
        // The corner pixel falls outside the rounded corner and is left transparent.
        QCOMPARE(square.pixelColor(0, 0).alpha(), 0);

        const QUrl url = CoverImageProvider::put(wide);
        const qsizetype held = CoverImageProvider::heldCount();
        CoverImageProvider provider;
        QSize size;
        // An image held by put is served at the requested size through the id in its URL.
        QCOMPARE(provider.requestImage(url.path().mid(1), &size, QSize(10, 10)).size(), QSize(10, 10));
        CoverImageProvider::release(url);
        // release drops exactly the one image held for that URL.
        QCOMPARE(CoverImageProvider::heldCount(), held - 1);
        // After release, the same id gives a null image.
        QVERIFY(provider.requestImage(url.path().mid(1), &size, QSize(10, 10)).isNull());
    }

    // A shadow is its rectangle, full strength inside and fading to nothing at the image's edge,
    // in the colour asked for; its URL names exactly what the provider draws.
    void shadowFadesAroundItsRectangle()
    {
        const QColor colour(255, 0, 0, 102);
        const QUrl url = Shadows::url(QSizeF(160, 100), 12, 20, colour);
        QCOMPARE(url.scheme(), QStringLiteral("image"));
        ShadowImageProvider provider;
        QSize size;
        const QImage shadow = provider.requestImage(url.path().mid(1), &size, QSize());
        // The image grows by this margin on every side so that the fade has room around the
        // rectangle.
        const int reach = Shadows::margin(20);
        QVERIFY(reach >= 10);
        // With a 160 by 100 rectangle, the image is 160 plus twice the margin wide and 100 plus
        // twice the margin high.
        QCOMPARE(size, QSize(160 + 2 * reach, 100 + 2 * reach));
        QCOMPARE(shadow.size(), size);

        const QColor centre = shadow.pixelColor(size.width() / 2, size.height() / 2);
        // The inside keeps the requested alpha of 102 and the requested red.
        QCOMPARE(centre.alpha(), colour.alpha());
        QCOMPARE(centre.red(), 255);
        QCOMPARE(shadow.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(shadow.pixelColor(size.width() - 1, size.height() / 2).alpha(), 0);
        // Soft: the rectangle's own edge is half-way, neither full nor empty.
        const int edge = shadow.pixelColor(reach, size.height() / 2).alpha();
        // With alpha 102, the edge must lie strictly between 20 and 81.
        QVERIFY2(edge > colour.alpha() / 5 && edge < colour.alpha() * 4 / 5, qPrintable(QString::number(edge)));

        // Nothing to draw, or nothing sane to draw.
        QVERIFY(Shadows::url(QSizeF(0, 40), 12, 20, colour).isEmpty());
        // A zero width, or a colour with no alpha, yields an empty URL, so there is nothing to
        // request.
        QVERIFY(Shadows::url(QSizeF(60, 40), 12, 20, Qt::transparent).isEmpty());
        // An id with an out-of-bounds size, or one that does not parse, yields a null image
        // instead of a drawing.
        QVERIFY(provider.requestImage(QStringLiteral("99999x10/0/4/ff000000"), &size, QSize()).isNull());
        QVERIFY(provider.requestImage(QStringLiteral("garbage"), &size, QSize()).isNull());
    }

    void launchTexts()
    {
        const LaunchTexts english(QStringLiteral("en"));
        // The English table replaces the source text with its translation.
        QCOMPARE(english.text(QStringLiteral("未选择音乐")), QStringLiteral("No Music Selected"));
        QCOMPARE(english.text(QStringLiteral("音量")), QStringLiteral("Volume"));
        // The test expects this source text back unchanged from the English table.
        QCOMPARE(english.text(QStringLiteral("简体中文")), QStringLiteral("简体中文"));
        const LaunchTexts chinese(QStringLiteral("zh-Hans"));
        // Under zh-Hans the source text itself is returned.
        QCOMPARE(chinese.text(QStringLiteral("未选择音乐")), QStringLiteral("未选择音乐"));
        // A language text that is not a code names no table.
        const LaunchTexts strange(QStringLiteral("../../etc/passwd"));
        // When no table is found, the source text is returned as it is.
        QCOMPARE(strange.text(QStringLiteral("音量")), QStringLiteral("音量"));
    }

private:
    // Held from initTestCase until the test object is destroyed.
    std::unique_ptr<TestEnvironment> m_environment;
};

// Runs the slots under a non-GUI application, which is enough for the image checks above.
QTEST_GUILESS_MAIN(ViewLogicTest)
#include "tst_viewlogic.moc"
