// The lyrics panel on real files: LRC files beside real audio files, cover files in the cover
// folder, the real player controller on a fake audio output. Its model is checked directly; the
// panel itself is opened in the main window offscreen, clicked, and rendered to PNGs.
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "CoverImageProvider.h"
#include "LyricLineListModel.h"
#include "LyricParser.h"
#include "LyricsViewModel.h"
#include "MainViewController.h"
#include "MainWindowFixture.h"
#include "Paths.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QByteArray morningLyrics = "[ti:Blue Morning]\r\n"
                                 "[ar:Ana Lima]\r\n"
                                 "[00:05.00]First light on the harbour\r\n"
                                 "[00:10.50]Over the water the ferries call\r\n"
                                 "[00:15.00]\r\n"
                                 "[00:20.25]Gulls and bells and a long slow morning that will not end\r\n"
                                 "[00:30.00]Home again\r\n";

const QByteArray nightLyrics = "[00:01.00]Neon\n[00:02.00]City\n[00:03.00]Lights\n";

// Compressed lyrics: bytes in no encoding that can be told.
const QByteArray brokenLyrics = qCompress(QByteArray("[00:01.00]caf\xc3\xa9\n[00:02.00]ok\n").repeated(20));

// A line every quarter second: [mm:ss.cc] for line `index` of a long file.
constexpr int longLineCount = 20000;
double longLineTime(int index) { return index * 0.25; }

QByteArray longLyrics()
{
    QByteArray text = "[ti:Long]\n";
    for (int index = 0; index < longLineCount; ++index) {
        const int centiseconds = index * 25;
        text += QStringLiteral("[%1:%2.%3]Line %4 · 第 %4 行\n")
                    .arg(centiseconds / 6000, 2, 10, QLatin1Char('0'))
                    .arg(centiseconds / 100 % 60, 2, 10, QLatin1Char('0'))
                    .arg(centiseconds % 100, 2, 10, QLatin1Char('0'))
                    .arg(index)
                    .toUtf8();
    }
    return text;
}

// Timed lines, but more bytes than a lyric file may have.
QByteArray oversizedLyrics()
{
    const QByteArray line = "[00:01.00]far too much\n";
    return line.repeated(LyricParser::maximumFileBytes / line.size() + 1);
}

// The rows a list has built: those on screen and the view's cache margins around them.
int builtRows(QQuickItem *item)
{
    int rows = item->objectName().startsWith(QLatin1String("lyricLine_")) ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        rows += builtRows(child);
    return rows;
}

// How far the centre of the current line's row lies below the centre of the list (negative:
// above); not a number while line `index` has no row or is not the current line. The list places
// rows on whole pixels, so a centred row lies less than a pixel from the centre. The list may build
// a row anew while it moves, so the row is looked up at every call, never kept.
double currentLineOffset(const MainWindowFixture &fixture, int index)
{
    QQuickItem *list = fixture.item(QStringLiteral("lyricsList"));
    auto *row = qobject_cast<QQuickItem *>(fixture.find(QStringLiteral("lyricLine_%1").arg(index)));
    if (!row || !row->property("isCurrentLine").toBool())
        return qQNaN();
    return row->mapToItem(list, QPointF(0, row->height() / 2)).y() - list->height() / 2;
}

QStringList panelLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("加载歌词成功: ")) || line.startsWith(QStringLiteral("未找到歌词文件: "))
            || line.startsWith(QStringLiteral("无法读取歌词文件: ")))
            out << line;
    }
    return out;
}

// The colour in the middle of a cover the provider holds, drawn at a small size.
QColor colourOf(const QUrl &url)
{
    if (url.isEmpty())
        return {};
    CoverImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(url.path().mid(1), &size, QSize(20, 20));
    return image.isNull() ? QColor() : image.pixelColor(10, 10);
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return a.isValid() && b.isValid() && qAbs(a.red() - b.red()) <= tolerance
           && qAbs(a.green() - b.green()) <= tolerance && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class LyricsViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // The model.
    void linesOfTheCurrentSong();
    void highlightFollowsTime_data();
    void highlightFollowsTime();
    void highlightWritesOnlyWhenTheLineChanges();
    void timerPollsTheHighlight();
    void reloadsWhenAnotherSongBecomesCurrent();
    void filesWithoutLines_data();
    void filesWithoutLines();
    void noCurrentSong();
    void preloadedCoverUntilTheSongChanges();
    void ownCoverAndStaleReads();
    void centredOffset_data();
    void centredOffset();
    void endSpaceLetsTheEndsReachTheMiddle_data();
    void endSpaceLetsTheEndsReachTheMiddle();
    void blurKeepsColoursAndSoftensEdges();

    // The panel in the main window.
    void panelShowsLyricsAndCentresTheLine();
    void panelEmptyState_data();
    void panelEmptyState();
    void longLyricsBuildOnlyTheRowsOnScreen_data();
    void longLyricsBuildOnlyTheRowsOnScreen();
    void panelClosesByHandleAndDoubleClick();
    // Last: it chooses a music folder, which the windows of later tests would load.
    void panelTakesEveryButtonAndTheWheel();

private:
    std::unique_ptr<MainWindowFixture> makeFixture(const QString &language = QStringLiteral("en"));
    Song song(const QString &name) const { return m_songs.value(name); }
    void playAt(MainWindowFixture &fixture, double seconds);
    void openPanel(MainWindowFixture &fixture);

    std::unique_ptr<TestEnvironment> m_environment;
    QTemporaryDir m_music;
    QHash<QString, Song> m_songs;
    QHash<qint64, double> m_durations;
};

void LyricsViewTest::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    QVERIFY(m_music.isValid());
    struct Made
    {
        QString name, file, title, artist, album, cover;
        QByteArray lyrics; // null: no lyric file
        bool lyricsFolder = false;
    };
    const QList<Made> made = {
        {QStringLiteral("morning"), QStringLiteral("01 morning.mp3"), QStringLiteral("Blue Morning"),
         QStringLiteral("Ana Lima"), QStringLiteral("Coastline"), QStringLiteral("morning.jpg"), morningLyrics},
        {QStringLiteral("night"), QStringLiteral("02 night.flac"), QStringLiteral("Night Drive"),
         QStringLiteral("The Vectors"), QStringLiteral("Neon City"), QStringLiteral("night.jpg"), nightLyrics},
        {QStringLiteral("quiet"), QStringLiteral("03 quiet.ogg"), QStringLiteral("晴天"), QStringLiteral("周杰伦"),
         QStringLiteral("叶惠美"), QStringLiteral("default_album"), {}},
        {QStringLiteral("broken"), QStringLiteral("04 broken.wav"), QStringLiteral("Broken"), QStringLiteral("Nobody"),
         QStringLiteral("Bytes"), QStringLiteral("default_album"), brokenLyrics},
        {QStringLiteral("tagsonly"), QStringLiteral("05 tags.m4a"), QStringLiteral("Tags"), QStringLiteral("Nobody"),
         QStringLiteral("Bytes"), QStringLiteral("default_album"), "[ar:Nobody]\n[ti:Tags]\nplain words\n"},
        {QStringLiteral("folder"), QStringLiteral("06 folder.mp3"), QStringLiteral("Folder"), QStringLiteral("Nobody"),
         QStringLiteral("Bytes"), QStringLiteral("default_album"), {}, true},
        {QStringLiteral("long"), QStringLiteral("07 long.mp3"), QStringLiteral("Long"), QStringLiteral("Nobody"),
         QStringLiteral("Lines"), QStringLiteral("default_album"), longLyrics()},
        {QStringLiteral("huge"), QStringLiteral("08 huge.mp3"), QStringLiteral("Huge"), QStringLiteral("Nobody"),
         QStringLiteral("Bytes"), QStringLiteral("default_album"), oversizedLyrics()},
    };
    for (const Made &m : made) {
        const QString path = m_music.path() + QLatin1Char('/') + m.file;
        QString error;
        QVERIFY2(AudioFixtures::makeAudio(path, {}, 0.2, &error), qPrintable(error));
        m_durations.insert(QFileInfo(path).size(), 240.0);
        const QString lrc =
            QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".lrc");
        if (!m.lyrics.isNull())
            QVERIFY(AudioFixtures::writeFile(lrc, m.lyrics));
        if (m.lyricsFolder)
            QVERIFY(QDir().mkpath(lrc));
        m_songs.insert(m.name, Song(m.title, m.artist, m.album, 1, 2020, QString(), 240.0, path, m.cover));
    }
    QVERIFY(AudioFixtures::writeFile(Paths::coversFolder() + QStringLiteral("/morning.jpg"),
                                     AudioFixtures::jpegImage(QColor(220, 40, 40), 64)));
    QVERIFY(AudioFixtures::writeFile(Paths::coversFolder() + QStringLiteral("/night.jpg"),
                                     AudioFixtures::jpegImage(QColor(40, 60, 220), 64)));
}

std::unique_ptr<MainWindowFixture> LyricsViewTest::makeFixture(const QString &language)
{
    // Each window starts in the language asked for, not in the one a window before it saved.
    UserDefaults::remove(QStringLiteral("AppLanguage"));
    auto fixture = std::make_unique<MainWindowFixture>(language);
    fixture->audio.durationsBySize = m_durations;
    return fixture;
}

void LyricsViewTest::playAt(MainWindowFixture &fixture, double seconds)
{
    QVERIFY(fixture.audio.last());
    fixture.audio.last()->position = seconds;
    fixture.player.updateProgress();
}

void LyricsViewTest::openPanel(MainWindowFixture &fixture)
{
    QQuickItem *cover = fixture.item(QStringLiteral("playerCover"));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {},
                      cover->mapToScene(QPointF(cover->width() / 2, cover->height() / 2)).toPoint());
    QVERIFY(fixture.controller()->showLyrics());
    QTRY_VERIFY(fixture.find(QStringLiteral("lyricsView")));
    // Let it slide all the way in before anything aims at its parts.
    QQuickItem *slot = fixture.item(QStringLiteral("lyricsSlot"));
    QTRY_VERIFY(qAbs(slot->y()) < 0.5 && slot->opacity() == 1.0);
}

void LyricsViewTest::linesOfTheCurrentSong()
{
    auto fixture = makeFixture();
    fixture->player.playSong(song(QStringLiteral("morning")));
    fixture->database.waitForWrites(); // the statistics' lines come before the capture
    LyricsViewModel model;
    QAbstractItemModelTester tester(model.lines(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    ConsoleCapture console;
    model.start(&fixture->player, &fixture->launchTexts);
    QCOMPARE(console.finish(), QStringList{QStringLiteral("加载歌词成功: 5 行")});

    LyricLineListModel *lines = model.lines();
    QCOMPARE(lines->rowCount(), 5);
    QVERIFY(model.hasLyrics());
    const QStringList texts = {QStringLiteral("First light on the harbour"),
                               QStringLiteral("Over the water the ferries call"), QStringLiteral("♪"),
                               QStringLiteral("Gulls and bells and a long slow morning that will not end"),
                               QStringLiteral("Home again")};
    const QList<double> times = {5.0, 10.5, 15.0, 20.25, 30.0};
    for (int row = 0; row < 5; ++row) {
        const QModelIndex index = lines->index(row);
        QCOMPARE(index.data(LyricLineListModel::TextRole).toString(), texts.at(row));
        QCOMPARE(index.data(LyricLineListModel::TimestampRole).toDouble(), times.at(row));
        QVERIFY(!index.data(LyricLineListModel::LineIdRole).toUuid().isNull());
        QVERIFY(!index.data(LyricLineListModel::IsCurrentRole).toBool());
    }
    QCOMPARE(model.currentLyricIndex(), -1);
    QVERIFY(model.hasSong());
    QCOMPARE(model.title(), QStringLiteral("Blue Morning"));
    QCOMPARE(model.artist(), QStringLiteral("Ana Lima"));
    QCOMPARE(model.album(), QStringLiteral("Coastline"));
    QCOMPARE(model.noLyricsText(), QStringLiteral("No lyrics"));
    QVERIFY(model.isHighlightTimerActive());
}

void LyricsViewTest::highlightFollowsTime_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("index");
    QTest::addRow("before the first line") << 2.0 << -1;
    QTest::addRow("at the first line") << 5.0 << 0;
    QTest::addRow("between two lines") << 12.0 << 1;
    QTest::addRow("on the line without words") << 16.0 << 2;
    QTest::addRow("just before a line") << 20.2 << 2;
    QTest::addRow("after the last line") << 200.0 << 4;
}

void LyricsViewTest::highlightFollowsTime()
{
    QFETCH(double, time);
    QFETCH(int, index);
    auto fixture = makeFixture();
    fixture->player.playSong(song(QStringLiteral("morning")));
    LyricsViewModel model;
    model.start(&fixture->player, &fixture->launchTexts);
    playAt(*fixture, time);
    model.updateCurrentLyricIndex();
    QCOMPARE(model.currentLyricIndex(), index);
    for (int row = 0; row < model.lines()->rowCount(); ++row)
        QCOMPARE(model.lines()->index(row).data(LyricLineListModel::IsCurrentRole).toBool(), row == index);
}

void LyricsViewTest::highlightWritesOnlyWhenTheLineChanges()
{
    auto fixture = makeFixture();
    fixture->player.playSong(song(QStringLiteral("morning")));
    fixture->database.waitForWrites(); // the statistics' lines come before the capture
    LyricsViewModel model;
    QAbstractItemModelTester tester(model.lines(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.start(&fixture->player, &fixture->launchTexts);
    QSignalSpy changes(&model, &LyricsViewModel::currentLyricIndexChanged);
    QSignalSpy scrolls(&model, &LyricsViewModel::scrollRequested);
    QSignalSpy rows(model.lines(), &QAbstractItemModel::dataChanged);

    const auto tickAt = [&](double seconds) {
        playAt(*fixture, seconds);
        model.updateCurrentLyricIndex();
    };
    // The rows that changed since the last look, each alone and only in its highlight role
    // (-1 marks a change that was not).
    const auto changedRows = [&] {
        QList<int> out;
        for (const QList<QVariant> &args : std::as_const(rows)) {
            const bool single = args.at(0).toModelIndex() == args.at(1).toModelIndex();
            const bool highlightOnly = args.at(2).value<QList<int>>() == QList<int>{LyricLineListModel::IsCurrentRole};
            out << (single && highlightOnly ? args.at(0).toModelIndex().row() : -1);
        }
        rows.clear();
        return out;
    };

    // Before the first line: nothing is highlighted and nothing scrolls.
    tickAt(2.0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(scrolls.count(), 0);

    tickAt(6.0);
    QCOMPARE(model.currentLyricIndex(), 0);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(scrolls.count(), 1);
    QCOMPARE(scrolls.takeFirst().at(0).toInt(), 0);
    QCOMPARE(changedRows(), QList<int>{0});

    // Another tick on the same line writes nothing.
    tickAt(7.0);
    tickAt(7.0);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(scrolls.count(), 0);
    QVERIFY(rows.isEmpty());

    // Only the row left and the row entered change.
    tickAt(21.0);
    QCOMPARE(model.currentLyricIndex(), 3);
    QCOMPARE(changedRows(), (QList<int>{0, 3}));
    QCOMPARE(scrolls.takeFirst().at(0).toInt(), 3);

    // A seek backwards moves the highlight back at the next tick.
    fixture->player.seek(11.0);
    QCOMPARE(model.currentLyricIndex(), 3);
    model.updateCurrentLyricIndex();
    QCOMPARE(model.currentLyricIndex(), 1);
    QCOMPARE(scrolls.takeFirst().at(0).toInt(), 1);
    QCOMPARE(changedRows(), (QList<int>{3, 1}));

    // Back before the first line: the highlight goes, and there is nothing to scroll to.
    fixture->player.seek(1.0);
    model.updateCurrentLyricIndex();
    QCOMPARE(model.currentLyricIndex(), -1);
    QCOMPARE(scrolls.count(), 0);
    QCOMPARE(changedRows(), QList<int>{1});

    // Paused: the player publishes no new time, so the highlight stays where it was.
    tickAt(12.0);
    QCOMPARE(model.currentLyricIndex(), 1);
    fixture->player.pause();
    fixture->audio.last()->position = 25.0;
    fixture->player.updateProgress();
    model.updateCurrentLyricIndex();
    QCOMPARE(model.currentLyricIndex(), 1);
}

void LyricsViewTest::timerPollsTheHighlight()
{
    auto fixture = makeFixture();
    fixture->player.playSong(song(QStringLiteral("morning")));
    LyricsViewModel model;
    model.start(&fixture->player, &fixture->launchTexts);
    playAt(*fixture, 31.0);
    // No call of ours: the panel's own half-second timer picks the time up.
    QTRY_COMPARE_WITH_TIMEOUT(model.currentLyricIndex(), 4, 1500);
}

void LyricsViewTest::reloadsWhenAnotherSongBecomesCurrent()
{
    auto fixture = makeFixture();
    fixture->player.playSong(song(QStringLiteral("morning")));
    fixture->database.waitForWrites(); // the statistics' lines come before the capture
    LyricsViewModel model;
    QAbstractItemModelTester tester(model.lines(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.start(&fixture->player, &fixture->launchTexts);
    playAt(*fixture, 12.0);
    model.updateCurrentLyricIndex();
    QCOMPARE(model.currentLyricIndex(), 1);

    QSignalSpy changes(&model, &LyricsViewModel::currentLyricIndexChanged);
    QSignalSpy scrolls(&model, &LyricsViewModel::scrollRequested);
    QSignalSpy songs(&model, &LyricsViewModel::songChanged);
    {
        ConsoleCapture console;
        fixture->player.playSong(song(QStringLiteral("night")));
        QCOMPARE(panelLines(console.finish()), QStringList{QStringLiteral("加载歌词成功: 3 行")});
    }
    QCOMPARE(model.lines()->rowCount(), 3);
    QCOMPARE(model.lines()->index(2).data(LyricLineListModel::TextRole).toString(), QStringLiteral("Lights"));
    QCOMPARE(model.currentLyricIndex(), -1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(scrolls.count(), 0);
    QVERIFY(songs.count() >= 1);
    QCOMPARE(model.title(), QStringLiteral("Night Drive"));

    // The same song started again keeps its lines: no reload and no console line.
    const QUuid firstId = model.lines()->index(0).data(LyricLineListModel::LineIdRole).toUuid();
    {
        ConsoleCapture console;
        fixture->player.playSong(song(QStringLiteral("night")));
        QCOMPARE(panelLines(console.finish()), QStringList());
    }
    QCOMPARE(model.lines()->index(0).data(LyricLineListModel::LineIdRole).toUuid(), firstId);

    // A song without a lyric file: the empty state and the path on the console.
    {
        ConsoleCapture console;
        fixture->player.playSong(song(QStringLiteral("quiet")));
        QCOMPARE(panelLines(console.finish()),
                 QStringList{QStringLiteral("未找到歌词文件: ") + song(QStringLiteral("quiet")).filePath()});
    }
    QVERIFY(!model.hasLyrics());
    QCOMPARE(model.lines()->rowCount(), 0);
    playAt(*fixture, 100.0);
    model.updateCurrentLyricIndex();
    QCOMPARE(model.currentLyricIndex(), -1);
}

void LyricsViewTest::filesWithoutLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // the parser's line before the file's path; empty for none
    const QString unreadable = QStringLiteral("无法读取歌词文件: ");
    QTest::addRow("in no encoding that can be told") << "broken" << unreadable;
    QTest::addRow("a folder named like the lyric file") << "folder" << unreadable;
    QTest::addRow("no timed line") << "tagsonly" << QString();
    QTest::addRow("above the size limit") << "huge" << QStringLiteral("歌词文件过大，未加载: ");
}

void LyricsViewTest::filesWithoutLines()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    auto fixture = makeFixture();
    fixture->player.playSong(song(name));
    fixture->database.waitForWrites(); // the statistics' lines come before the capture
    LyricsViewModel model;
    ConsoleCapture console;
    model.start(&fixture->player, &fixture->launchTexts);
    QStringList expected;
    if (!message.isEmpty()) {
        const QFileInfo audio(song(name).filePath());
        expected << message + audio.path() + QLatin1Char('/') + audio.completeBaseName() + QStringLiteral(".lrc");
    }
    expected << QStringLiteral("加载歌词成功: 0 行");
    QCOMPARE(console.finish(), expected);
    QVERIFY(!model.hasLyrics());
    QCOMPARE(model.currentLyricIndex(), -1);
}

void LyricsViewTest::noCurrentSong()
{
    auto fixture = makeFixture();
    LyricsViewModel model;
    ConsoleCapture console;
    model.start(&fixture->player, &fixture->launchTexts);
    model.updateCurrentLyricIndex();
    QCOMPARE(console.finish(), QStringList());
    QVERIFY(!model.hasSong());
    QVERIFY(!model.hasLyrics());
    QCOMPARE(model.title(), QString());
    QCOMPARE(model.currentLyricIndex(), -1);
    QVERIFY(model.coverSource().isEmpty());
    QVERIFY(model.backdropSource().isEmpty());
}

void LyricsViewTest::preloadedCoverUntilTheSongChanges()
{
    auto fixture = makeFixture();
    fixture->player.playSong(song(QStringLiteral("morning")));
    QImage green(8, 8, QImage::Format_ARGB32);
    green.fill(QColor(30, 200, 60));
    const QUrl preloaded = CoverImageProvider::put(green);

    LyricsViewModel model;
    model.setPreloadedCover(QUrl(preloaded.toString() + QStringLiteral("/0")));
    model.start(&fixture->player, &fixture->launchTexts);
    // The preloaded cover shows at once and is not read again.
    QVERIFY(near(colourOf(model.coverSource()), QColor(30, 200, 60)));
    QVERIFY(near(colourOf(model.backdropSource()), QColor(30, 200, 60)));
    QTest::qWait(200);
    QVERIFY(near(colourOf(model.coverSource()), QColor(30, 200, 60)));

    // Another song: the panel drops the earlier cover and shows the new song's.
    QSignalSpy covers(&model, &LyricsViewModel::coverChanged);
    fixture->player.playSong(song(QStringLiteral("night")));
    QVERIFY(!near(colourOf(model.coverSource()), QColor(30, 200, 60)));
    QTRY_VERIFY(near(colourOf(model.coverSource()), QColor(40, 60, 220)));
    QVERIFY(near(colourOf(model.backdropSource()), QColor(40, 60, 220)));
    QVERIFY(covers.count() >= 1);

    // A song without a cover shows the placeholder, not the cover of the song before it.
    fixture->player.playSong(song(QStringLiteral("quiet")));
    QVERIFY(model.coverSource().isEmpty());
    QTest::qWait(200);
    QVERIFY(model.coverSource().isEmpty());
    QVERIFY(model.backdropSource().isEmpty());
    CoverImageProvider::release(preloaded);
}

void LyricsViewTest::ownCoverAndStaleReads()
{
    auto fixture = makeFixture();
    fixture->player.playSong(song(QStringLiteral("morning")));
    {
        LyricsViewModel model;
        model.start(&fixture->player, &fixture->launchTexts);
        QTRY_VERIFY(near(colourOf(model.coverSource()), QColor(220, 40, 40)));
    }
    // A read for a song that is no longer current is dropped.
    fixture->player.playSong(song(QStringLiteral("morning")));
    LyricsViewModel model;
    model.start(&fixture->player, &fixture->launchTexts);
    fixture->player.playSong(song(QStringLiteral("night")));
    QTRY_VERIFY(near(colourOf(model.coverSource()), QColor(40, 60, 220)));
    QTest::qWait(300);
    QVERIFY(near(colourOf(model.coverSource()), QColor(40, 60, 220)));
}

void LyricsViewTest::centredOffset_data()
{
    QTest::addColumn<double>("rowY");
    QTest::addColumn<double>("rowHeight");
    QTest::addColumn<double>("expected");
    // A view 400 high over content 2000 high.
    QTest::addRow("middle of the content") << 1000.0 << 40.0 << 820.0;
    QTest::addRow("first line stops at the top") << 224.0 << 30.0 << 39.0;
    QTest::addRow("cannot scroll above the top") << 20.0 << 30.0 << 0.0;
    QTest::addRow("cannot scroll below the end") << 1900.0 << 30.0 << 1600.0;
}

void LyricsViewTest::centredOffset()
{
    QFETCH(double, rowY);
    QFETCH(double, rowHeight);
    QFETCH(double, expected);
    QCOMPARE(LyricsViewModel::centredOffset(rowY, rowHeight, 400, 2000), expected);
    // Content shorter than the view never scrolls.
    QCOMPARE(LyricsViewModel::centredOffset(rowY, rowHeight, 400, 300), 0.0);
    // The same content laid out from another top.
    QCOMPARE(LyricsViewModel::centredOffset(rowY - 250, rowHeight, 400, 2000, -250), expected - 250);
}

void LyricsViewTest::endSpaceLetsTheEndsReachTheMiddle_data()
{
    QTest::addColumn<double>("viewHeight");
    QTest::addColumn<double>("space");
    // The blank block and the spacing before the first row, or half the view when that is more.
    QTest::addRow("short list") << 300.0 << 224.0;
    QTest::addRow("block and spacing are half") << 448.0 << 224.0;
    QTest::addRow("tall list") << 900.0 << 450.0;
}

void LyricsViewTest::endSpaceLetsTheEndsReachTheMiddle()
{
    QFETCH(double, viewHeight);
    QFETCH(double, space);
    QCOMPARE(LyricsViewModel::endSpace(viewHeight), space);
    // The first row, however small, can then come to the middle without scrolling past the top.
    for (double rowHeight : {0.0, 20.0, 60.0}) {
        const double contentHeight = 2 * space + rowHeight;
        const double offset = LyricsViewModel::centredOffset(space, rowHeight, viewHeight, contentHeight);
        QCOMPARE(space + rowHeight / 2 - offset, viewHeight / 2);
    }
}

void LyricsViewTest::blurKeepsColoursAndSoftensEdges()
{
    QImage halves(64, 64, QImage::Format_ARGB32_Premultiplied);
    halves.fill(QColor(255, 0, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            halves.setPixelColor(x, y, QColor(0, 0, 255));

    const QImage soft = CoverImageProvider::blurred(halves, 4);
    QCOMPARE(soft.size(), halves.size());
    // Far from the seam the colours stay, up to the borders; at the seam they mix.
    QVERIFY(near(soft.pixelColor(0, 0), QColor(255, 0, 0), 5));
    QVERIFY(near(soft.pixelColor(63, 63), QColor(0, 0, 255), 5));
    const QColor seam = soft.pixelColor(32, 32);
    QVERIFY2(seam.red() > 60 && seam.blue() > 60, qPrintable(seam.name()));
    QCOMPARE(soft.pixelColor(32, 0), soft.pixelColor(32, 63));
    QCOMPARE(CoverImageProvider::blurred(halves, 0), halves);

    // The provider draws the blurred variant of a held image.
    const QUrl url = CoverImageProvider::put(halves);
    CoverImageProvider provider;
    QSize size;
    const QUrl blurredUrl = CoverImageProvider::variant(url, 0, 4);
    QCOMPARE(blurredUrl.toString(), url.toString() + QStringLiteral("/0/4"));
    const QImage drawn = provider.requestImage(blurredUrl.path().mid(1), &size, QSize(64, 64));
    QCOMPARE(size, QSize(64, 64));
    QCOMPARE(drawn.pixelColor(32, 32), seam);
    QCOMPARE(CoverImageProvider::variant(QUrl(url.toString() + QStringLiteral("/0.5")), 0.25).toString(),
             url.toString() + QStringLiteral("/0.25"));
    QVERIFY(CoverImageProvider::variant(QUrl(), 0.25, 3).isEmpty());
    CoverImageProvider::release(url);
}

void LyricsViewTest::panelShowsLyricsAndCentresTheLine()
{
    auto fixture = makeFixture();
    QVERIFY(fixture->load());
    fixture->player.playSong(song(QStringLiteral("morning")));
    openPanel(*fixture);
    auto *panel = qobject_cast<QQuickItem *>(fixture->find(QStringLiteral("lyricsView")));
    auto *model = panel->property("model").value<LyricsViewModel *>();
    QVERIFY(model);
    QAbstractItemModelTester tester(model->lines(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(fixture->item(QStringLiteral("lyricsSongTitle"))->property("text").toString(),
             QStringLiteral("Blue Morning"));
    QCOMPARE(fixture->item(QStringLiteral("lyricsSongArtist"))->property("text").toString(),
             QStringLiteral("Ana Lima"));
    QVERIFY(fixture->item(QStringLiteral("lyricsSongBlock"))->isVisible());
    QVERIFY(fixture->item(QStringLiteral("lyricsList"))->isVisible());
    QVERIFY(!fixture->item(QStringLiteral("lyricsEmptyState"))->isVisible());
    QTRY_VERIFY(fixture->item(QStringLiteral("lyricsCover"))->isVisible());
    QVERIFY(!fixture->item(QStringLiteral("lyricsCoverPlaceholder"))->isVisible());
    QTRY_VERIFY(fixture->item(QStringLiteral("backdropCover"))->isVisible());
    QCOMPARE(fixture->item(QStringLiteral("lyricLine_2"))->property("text").toString(), QStringLiteral("♪"));

    // Opening and loading do not scroll: the list shows its top.
    QQuickItem *list = fixture->item(QStringLiteral("lyricsList"));
    const double top = list->property("originY").toDouble();
    QCOMPARE(list->property("contentY").toDouble(), top);
    fixture->render(QStringLiteral("lyrics-opened.png"));

    playAt(*fixture, 21.0);
    QTRY_VERIFY(fixture->item(QStringLiteral("lyricLine_3"))->property("isCurrentLine").toBool());
    QVERIFY(!fixture->item(QStringLiteral("lyricLine_0"))->property("isCurrentLine").toBool());
    // Once the style and scroll animations end, the line's centre sits at the list's centre.
    QTest::qWait(600);
    QVERIFY(list->property("contentY").toDouble() > top);
    QTRY_VERIFY2(qAbs(currentLineOffset(*fixture, 3)) < 1, qPrintable(QString::number(currentLineOffset(*fixture, 3))));
    fixture->render(QStringLiteral("lyrics-highlight.png"));

    // Another song while the panel is open: new texts, new lines, its own cover.
    fixture->player.playSong(song(QStringLiteral("night")));
    QTRY_COMPARE(fixture->item(QStringLiteral("lyricsSongTitle"))->property("text").toString(),
                 QStringLiteral("Night Drive"));
    QTRY_COMPARE(model->lines()->rowCount(), 3);
    QTRY_VERIFY(near(colourOf(model->coverSource()), QColor(40, 60, 220)));
    QTRY_VERIFY(fixture->item(QStringLiteral("lyricsCover"))->isVisible());
    fixture->render(QStringLiteral("lyrics-next-song.png"));

    // Leaving the songs tab removes the panel; coming back makes a fresh one.
    QPointer<QQuickItem> first(panel);
    fixture->controller()->setSelectedTab(PlayModeTab::Albums);
    QTRY_VERIFY(!first);
    fixture->controller()->setSelectedTab(PlayModeTab::Songs);
    QTRY_VERIFY(fixture->find(QStringLiteral("lyricsView")));
}

void LyricsViewTest::panelEmptyState_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addRow("en") << "en" << "quiet" << "晴天" << "No lyrics";
    QTest::addRow("zh-Hans") << "zh-Hans" << "quiet" << "晴天" << "暂无歌词";
    QTest::addRow("en, lyric file above the size limit") << "en" << "huge" << "Huge" << "No lyrics";
    QTest::addRow("zh-Hans, lyric file above the size limit") << "zh-Hans" << "huge" << "Huge" << "暂无歌词";
}

void LyricsViewTest::panelEmptyState()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, text);
    auto fixture = makeFixture(language);
    QVERIFY(fixture->load());
    fixture->player.playSong(song(name));
    openPanel(*fixture);
    QTRY_VERIFY(fixture->item(QStringLiteral("lyricsEmptyState"))->isVisible());
    QVERIFY(!fixture->item(QStringLiteral("lyricsList"))->isVisible());
    QCOMPARE(fixture->item(QStringLiteral("lyricsEmptyText"))->property("text").toString(), text);
    QCOMPARE(fixture->item(QStringLiteral("lyricsSongTitle"))->property("text").toString(), title);
    // No cover for this song: the placeholder square.
    QVERIFY(fixture->item(QStringLiteral("lyricsCoverPlaceholder"))->isVisible());
    QVERIFY(!fixture->item(QStringLiteral("backdropCover"))->isVisible());
    fixture->render(QStringLiteral("lyrics-empty-%1-%2.png").arg(name, language));
}

void LyricsViewTest::longLyricsBuildOnlyTheRowsOnScreen_data()
{
    QTest::addColumn<QString>("language");
    QTest::addRow("en") << "en";
    QTest::addRow("zh-Hans") << "zh-Hans";
}

void LyricsViewTest::longLyricsBuildOnlyTheRowsOnScreen()
{
    QFETCH(QString, language);
    auto fixture = makeFixture(language);
    QVERIFY(fixture->load());
    fixture->player.playSong(song(QStringLiteral("long")));
    openPanel(*fixture);
    QQuickItem *list = fixture->item(QStringLiteral("lyricsList"));
    QTRY_VERIFY(list->isVisible());
    auto *model = fixture->item(QStringLiteral("lyricsView"))->property("model").value<LyricsViewModel *>();
    QVERIFY(model);
    QCOMPARE(model->lines()->rowCount(), longLineCount);
    // A screenful of rows and the view's cache margins: a few dozen, whatever the file's length.
    constexpr int rowBound = 60;
    QVERIFY2(builtRows(list) <= rowBound, qPrintable(QString::number(builtRows(list))));
    fixture->render(QStringLiteral("lyrics-long-opened-%1.png").arg(language));

    // Wherever the highlight goes, the first and the last line included, its row comes to the
    // middle of the list, and the rows stay as few.
    for (int index : {longLineCount / 2, 0, longLineCount - 1, 137, 138}) {
        playAt(*fixture, longLineTime(index) + 0.1);
        QTRY_VERIFY2(qAbs(currentLineOffset(*fixture, index)) < 1,
                     qPrintable(QStringLiteral("line %1 lies %2 from the centre")
                                    .arg(index)
                                    .arg(currentLineOffset(*fixture, index))));
        QVERIFY2(builtRows(list) <= rowBound, qPrintable(QString::number(builtRows(list))));
        if (index == longLineCount - 1)
            fixture->render(QStringLiteral("lyrics-long-last-%1.png").arg(language));
    }
    fixture->render(QStringLiteral("lyrics-long-%1.png").arg(language));
}

void LyricsViewTest::panelClosesByHandleAndDoubleClick()
{
    auto fixture = makeFixture();
    QVERIFY(fixture->load());
    fixture->player.playSong(song(QStringLiteral("morning")));
    openPanel(*fixture);
    MainViewController *main = fixture->controller();

    // Only the plate breathes, between 1.0 and 1.1; the chevron stays still.
    QQuickItem *plate = fixture->item(QStringLiteral("breathingPlate"));
    QTRY_VERIFY(plate->scale() > 1.02);
    QVERIFY(plate->scale() <= 1.1);
    QCOMPARE(fixture->item(QStringLiteral("breathingChevron"))->scale(), 1.0);

    // A single click on the backdrop does nothing; a double click closes.
    QQuickItem *panel = fixture->item(QStringLiteral("lyricsView"));
    const QPoint corner = panel->mapToScene(QPointF(20, 20)).toPoint();
    QTest::mouseClick(fixture->window(), Qt::LeftButton, {}, corner);
    QTest::qWait(400);
    QVERIFY(main->showLyrics());
    QTest::mouseDClick(fixture->window(), Qt::LeftButton, {}, corner);
    QTRY_VERIFY(!main->showLyrics());
    QTRY_VERIFY(!fixture->find(QStringLiteral("lyricsView")));
    // Closing leaves the player alone.
    QVERIFY(fixture->player.isPlaying());

    // The handle closes a fresh panel.
    openPanel(*fixture);
    QQuickItem *handle = fixture->item(QStringLiteral("lyricsCloseHandle"));
    QTest::mouseClick(fixture->window(), Qt::LeftButton, {},
                      handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint());
    QTRY_VERIFY(!main->showLyrics());
    QTRY_VERIFY(!fixture->find(QStringLiteral("lyricsView")));
}

void LyricsViewTest::panelTakesEveryButtonAndTheWheel()
{
    // A library long enough to scroll, its rows all under the panel.
    QTemporaryDir library;
    QVERIFY(library.isValid());
    constexpr int songCount = 30;
    for (int i = 0; i < songCount; ++i)
        QVERIFY(QFile::copy(song(QStringLiteral("quiet")).filePath(), library.filePath(QStringLiteral("%1.ogg").arg(i))));
    QVERIFY(MainWindowFixture::useMusicFolder(library.path()));
    auto fixture = makeFixture();
    QVERIFY(fixture->load());
    QVERIFY(fixture->waitForLibrary(songCount));
    QQuickItem *songs = fixture->item(QStringLiteral("songsView"));
    QTRY_VERIFY(songs->property("contentHeight").toDouble() > songs->height());

    // Without the panel, a right click on a row opens its menu.
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = qobject_cast<QQuickItem *>(fixture->find(QStringLiteral("songRow_4")))));
    QTest::mouseClick(fixture->window(), Qt::RightButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    QTRY_VERIFY(fixture->anyPopupOpen());
    QTest::keyClick(fixture->window(), Qt::Key_Escape);
    QTRY_VERIFY(!fixture->anyPopupOpen());

    fixture->player.playSong(song(QStringLiteral("morning")));
    openPanel(*fixture);
    MainViewController *main = fixture->controller();
    QQuickItem *lyrics = fixture->item(QStringLiteral("lyricsList"));
    QTRY_VERIFY(lyrics->isVisible());

    // Bare backdrop, the cover, the lyric lines and the close handle: every one lies over rows.
    const auto centreOf = [&](const QString &name) {
        QQuickItem *item = fixture->item(name);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    };
    QQuickItem *panel = fixture->item(QStringLiteral("lyricsView"));
    const QList<std::pair<QString, QPointF>> spots = {
        {QStringLiteral("backdrop"), panel->mapToScene(QPointF(20, panel->height() / 2))},
        {QStringLiteral("cover"), centreOf(QStringLiteral("lyricsCover"))},
        {QStringLiteral("lyric lines"), centreOf(QStringLiteral("lyricsList"))},
        {QStringLiteral("close handle"), centreOf(QStringLiteral("lyricsCloseHandle"))},
    };
    for (const auto &[name, at] : spots) {
        QVERIFY2(songs->contains(songs->mapFromScene(at)), qPrintable(name));
        QCOMPARE(fixture->inputReachingBeneath(at, songs), QString());
        QVERIFY(main->showLyrics());
    }
    // The lyric lines still scroll with the wheel themselves.
    const double lyricsAt = lyrics->property("contentY").toDouble();
    const double songsAt = songs->property("contentY").toDouble();
    fixture->wheel(centreOf(QStringLiteral("lyricsList")), -240);
    QTRY_VERIFY(lyrics->property("contentY").toDouble() > lyricsAt);
    QCOMPARE(songs->property("contentY").toDouble(), songsAt);
    // A single left click does nothing either, on the panel or beneath it.
    const QString current = fixture->player.currentSong()->filePath();
    QTest::mouseClick(fixture->window(), Qt::LeftButton, {}, spots.first().second.toPoint());
    QTest::qWait(400);
    QVERIFY(main->showLyrics());
    QCOMPARE(fixture->player.currentSong()->filePath(), current);
}

QTEST_MAIN(LyricsViewTest)
#include "tst_lyricsview.moc"
