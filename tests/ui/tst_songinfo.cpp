// The song-information windows: the texts of the technical rows for real FLAC files made by sox,
// for a deleted file and for a file that is not audio; the view's texts across a change of
// language; and the windows themselves (one per request, fixed size, their own theme, closed by
// Close or Return one at a time), rendered to PNGs.
#include "AppSettingsManager.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "LocalizationManager.h"
#include "Paths.h"
#include "Song.h"
#include "SongFileDetails.h"
#include "SongInfoViewModel.h"
#include "SongInfoWindowManager.h"
#include "TestEnvironment.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Pulls the statically linked QML plugin into the binary so the engine can resolve its module when
// the info windows are created; without the import, loading their QML would fail.
Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)

namespace {

// Only the path, duration and cover vary; the other fields are fixed. So, for example, a duration
// of 245.9 s shows as "4:05": whole minutes and seconds, with the fraction dropped.
Song makeSong(const QString &path, double duration, const QString &cover = Song::defaultCover)
{
    return Song(QStringLiteral("Harbour Lights"), QStringLiteral("The Lanterns"), QStringLiteral("Night Roads"), 3,
                2021, QStringLiteral("Pop"), duration, path, cover);
}

} // namespace

// One engine, one localization manager, one settings and one theme manager are built once in
// initTestCase and shared by every function. After each function, cleanup closes leftover windows
// and sets the language back to English, so each function starts from the same state.
class SongInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void byteCount_data();
    void byteCount();
    void format_data();
    void format();
    void bitrate_data();
    void bitrate();
    void channels();

    void flacFilesReadAsTheyAre_data();
    void flacFilesReadAsTheyAre();
    void rawAdtsReadsItsFrames_data();
    void rawAdtsReadsItsFrames();
    void deletedFileIsUnknownThroughout();
    void fileThatIsNotAudioShowsOnlyItsSize();
    void zeroDurationHasNoBitrate();

    void viewTextsFollowTheLanguageButLoadedTextsKeepTheirs();
    void relativePathLiesInTheDocumentsFolder();

    void eachRequestOpensItsOwnWindow();
    void closingOneWindowLeavesTheOthers();
    void returnClosesTheWindow();
    void windowKeepsTheThemeItOpenedWith();
    void unknownSavedThemeGivesTheDefault();
    void rendersAFlacWithItsCoverAndADeletedFile();
    void longValuesAreCutShortWithAnEllipsis_data();
    void longValuesAreCutShortWithAnEllipsis();

private:
    // Expected results handed to verifyTechnicalRows: the format text, the sample rate and channel
    // count as read from the file, and the channel text the row should show.
    struct AudioFormat
    {
        QString format;
        int rate = 0;
        int channels = 0;
        QString channelText;
    };
    // What the file reads as, and what the technical rows then show over the stored duration.
    void verifyTechnicalRows(const QString &path, double duration, const AudioFormat &expected);
    // Returns an empty string when sox fails, so every caller checks the result before using it.
    QString makeFlac(const QString &name, int rate, int channels, double seconds = 1.0);
    // Returns nullptr if the manager gives no window, or if the window is not exposed in time.
    QQuickWindow *open(const Song &song);
    // A missing name calls qFatal, which stops the whole run rather than failing only the current
    // function.
    QQuickItem *find(QQuickWindow *window, const char *name) const;
    // Reads the text of the row's child item named "value".
    QString rowValue(QQuickWindow *window, const char *row) const;
    // Waits until the window's file has been read.
    bool waitForLoad(QQuickWindow *window);
    // Clicks the window's "closeButton" item at its centre.
    void clickClose(QQuickWindow *window);
    // Saves a grab of the window into the artifacts folder under the given name.
    void render(QQuickWindow *window, const QString &fileName);

    // The unique_ptrs are destroyed in reverse order of declaration. So the engine goes first,
    // then the services, themes, settings and localization, and the environment they may rely on
    // goes last.
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<LocalizationManager> m_localization;
    std::unique_ptr<AppSettingsManager> m_settings;
    std::unique_ptr<ThemeManager> m_themes;
    std::unique_ptr<UiServices> m_services;
    std::unique_ptr<QQmlEngine> m_engine;
    // A 1 s, 44100 Hz stereo FLAC made once and reused by most functions.
    QString m_stereoFlac;
};

void SongInfoTest::initTestCase()
{
    // The environment is created before anything that may read settings or paths.
    m_environment = std::make_unique<TestEnvironment>();
    m_localization = std::make_unique<LocalizationManager>(QStringList{QStringLiteral("en")});
    // Like every language or theme change in this test, this runs inside ConsoleCapture::linesOf,
    // so whatever the call writes is captured; the returned lines are not checked.
    ConsoleCapture::linesOf([&] { m_localization->setLanguage(QStringLiteral("en")); });
    m_settings = std::make_unique<AppSettingsManager>();
    m_themes = std::make_unique<ThemeManager>(*m_settings);
    // The services object starts empty and is filled in before install hands it to the engine, so
    // every window made from that engine sees these three services.
    m_services = std::make_unique<UiServices>(nullptr);
    m_services->localization = m_localization.get();
    m_services->themeManager = m_themes.get();
    m_services->settings = m_settings.get();
    m_engine = std::make_unique<QQmlEngine>();
    UiServices::install(*m_engine, m_services.get());
    // A failed QVERIFY in initTestCase skips every test function, because they all depend on this
    // file.
    m_stereoFlac = makeFlac(QStringLiteral("stereo"), 44100, 2);
    QVERIFY(!m_stereoFlac.isEmpty());
}

// Runs after every test function, whether it passed or failed.
void SongInfoTest::cleanup()
{
    // Each function closes what it opened; anything left is closed here so the next starts empty.
    const QList<QQuickWindow *> open = SongInfoWindowManager::shared().windows();
    for (QQuickWindow *window : open)
        window->close();
    // The windows may go away only after events are processed, so this polls until the list is
    // empty.
    QTRY_VERIFY(SongInfoWindowManager::shared().windows().isEmpty());
    // Some functions switch to Chinese; going back to English keeps the expected texts of the next
    // function valid.
    ConsoleCapture::linesOf([&] { m_localization->setLanguage(QStringLiteral("en")); });
}

// Writes music/<name>.flac under the environment root and returns that path.
QString SongInfoTest::makeFlac(const QString &name, int rate, int channels, double seconds)
{
    const QString path = m_environment->root() + QStringLiteral("/music/") + name + QStringLiteral(".flac");
    // sox does not create folders, so the music folder is made first.
    QDir().mkpath(QFileInfo(path).path());
    QString error;
    // "-n" gives no input file, and "synth <seconds> sine 440" generates a 440 Hz tone. The sample
    // rate, channel count and 16-bit depth come from -r, -c and -b.
    if (!AudioFixtures::run(QStringLiteral("sox"),
                            {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                             QString::number(channels), QStringLiteral("-b"), QStringLiteral("16"), path,
                             QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                             QStringLiteral("440")},
                            &error)) {
        qWarning("sox: %s", qPrintable(error));
        return {};
    }
    return path;
}

void SongInfoTest::byteCount_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("empty") << qint64(0) << "0 KB";
    QTest::addRow("a few bytes round to kilobytes") << qint64(499) << "0 KB";
    QTest::addRow("half a kilobyte rounds up") << qint64(500) << "1 KB";
    QTest::addRow("decimal kilobytes") << qint64(123456) << "123 KB";
    QTest::addRow("just under a megabyte reads as one") << qint64(999999) << "1 MB";
    QTest::addRow("megabytes to one decimal") << qint64(1234567) << "1.2 MB";
    QTest::addRow("whole megabytes drop the zero") << qint64(5000000) << "5 MB";
    QTest::addRow("gigabytes to two decimals") << qint64(4750000000) << "4.75 GB";
    QTest::addRow("gigabytes stay the largest unit") << qint64(2500000000000) << "2500 GB";
}

void SongInfoTest::byteCount()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(SongFileDetails::byteCount(bytes), text);
}

// The text is the upper-cased suffix after the last dot in the file name. A dot that appears only
// in a folder name gives an empty text.
void SongInfoTest::format_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addRow("lower case") << "/m/a.flac" << "FLAC";
    QTest::addRow("last dot counts") << "/m/a.live.mp3" << "MP3";
    QTest::addRow("dot in a folder only") << "/m/v1.2/track" << "";
    QTest::addRow("no extension") << "/m/track" << "";
    QTest::addRow("relative") << "Imported/b.M4a" << "M4A";
}

void SongInfoTest::format()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QCOMPARE(SongFileDetails::format(path), text);
}

// Bitrate is bytes × 8 / seconds / 1000, rounded. 5000000 × 8 / 125 / 1000 = 320. 1000 × 8 / 3 /
// 1000 ≈ 2.67, which gives 3. A zero, negative or NaN duration gives no value, read here as an
// empty string through value_or.
void SongInfoTest::bitrate_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::addRow("320 kbps") << qint64(5000000) << 125.0 << "320 kbps";
    QTest::addRow("rounded") << qint64(1000) << 3.0 << "3 kbps";
    QTest::addRow("zero duration") << qint64(1000) << 0.0 << "";
    QTest::addRow("negative duration") << qint64(1000) << -4.0 << "";
    QTest::addRow("not a number") << qint64(1000) << qQNaN() << "";
}

void SongInfoTest::bitrate()
{
    QFETCH(qint64, bytes);
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(SongFileDetails::bitrate(bytes, seconds).value_or(QString()), text);
}

// 1 and 2 channels get names; any other count, 0 included, becomes "<n> channels". Sample rates
// are shown as "<n> Hz" with no grouping of digits.
void SongInfoTest::channels()
{
    QCOMPARE(SongFileDetails::channels(2, *m_localization), QStringLiteral("Stereo"));
    QCOMPARE(SongFileDetails::channels(1, *m_localization), QStringLiteral("Mono"));
    QCOMPARE(SongFileDetails::channels(6, *m_localization), QStringLiteral("6 channels"));
    QCOMPARE(SongFileDetails::channels(0, *m_localization), QStringLiteral("0 channels"));
    QCOMPARE(SongFileDetails::sampleRate(22050), QStringLiteral("22050 Hz"));
}

// Runs the two stages a window uses: read gets the facts from the file, and texts turns them into
// row texts. The expected bitrate is computed from the real size on disk and the stored duration
// passed in, not from the audio's own length.
void SongInfoTest::verifyTechnicalRows(const QString &path, double duration, const AudioFormat &expected)
{
    const qint64 size = QFileInfo(path).size();
    const SongFileDetails::Facts facts = SongFileDetails::read(path);
    QVERIFY(facts.openedAsAudio);
    // Size is optional in the facts; for a readable file it must hold exactly the size on disk.
    QCOMPARE(facts.size, std::optional<qint64>(size));
    QCOMPARE(facts.sampleRate, expected.rate);
    QCOMPARE(facts.channels, expected.channels);

    const SongFileDetails::Texts texts = SongFileDetails::texts(facts, path, duration, *m_localization);
    QCOMPARE(texts.audioFormat, expected.format);
    QCOMPARE(texts.sampleRate, QStringLiteral("%1 Hz").arg(expected.rate));
    QCOMPARE(texts.channels, expected.channelText);
    QCOMPARE(texts.bitrate, QString::asprintf("%.0f kbps", double(size) * 8 / duration / 1000));
    QCOMPARE(texts.fileSize, SongFileDetails::byteCount(size));
}

void SongInfoTest::flacFilesReadAsTheyAre_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channelCount");
    QTest::addColumn<QString>("channelText");
    QTest::addRow("stereo 44.1 kHz") << 44100 << 2 << "Stereo";
    QTest::addRow("mono 22.05 kHz") << 22050 << 1 << "Mono";
    QTest::addRow("six channels 48 kHz") << 48000 << 6 << "6 channels";
}

void SongInfoTest::flacFilesReadAsTheyAre()
{
    QFETCH(int, rate);
    QFETCH(int, channelCount);
    QFETCH(QString, channelText);
    // Each data row gets its own file name, so rows do not overwrite each other's fixture.
    const QString path = makeFlac(QStringLiteral("tone_%1_%2").arg(rate).arg(channelCount), rate, channelCount);
    QVERIFY(!path.isEmpty());
    const qint64 size = QFileInfo(path).size();

    // An empty file would make the size and bitrate checks meaningless.
    QVERIFY(size > 0);
    // The bitrate rests on the stored duration, here 2 s although the file lasts 1 s.
    verifyTechnicalRows(path, 2.0, {QStringLiteral("FLAC"), rate, channelCount, channelText});
}

void SongInfoTest::rawAdtsReadsItsFrames_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channelCount");
    QTest::addColumn<QString>("channelText");
    QTest::addColumn<bool>("tagged"); // an ID3v2 header in front of the frames
    QTest::addRow("stereo 44.1 kHz") << 44100 << 2 << "Stereo" << false;
    QTest::addRow("mono 22.05 kHz, tagged") << 22050 << 1 << "Mono" << true;
    QTest::addRow("six channels 48 kHz") << 48000 << 6 << "6 channels" << false;
}

// TagLib reads no raw ADTS: the frame headers give the rate and the channels, the extension the
// format, and the size over the stored duration the bitrate, as for every other file.
void SongInfoTest::rawAdtsReadsItsFrames()
{
    QFETCH(int, rate);
    QFETCH(int, channelCount);
    QFETCH(QString, channelText);
    QFETCH(bool, tagged);
    // The ".aac" extension is what gives the "AAC" format text.
    const QString path = m_environment->root() + QStringLiteral("/music/adts_%1_%2.aac").arg(rate).arg(channelCount);
    // ffmpeg generates a 0.5 s, 440 Hz tone at the given rate with lavfi, encodes it as AAC with
    // the requested channel count, and "-y" overwrites any earlier file at the path.
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:duration=0.5:sample_rate=%1").arg(rate),
                          QStringLiteral("-ac"), QString::number(channelCount), QStringLiteral("-c:a"),
                          QStringLiteral("aac")};
    // With the adts muxer, "-write_id3v2 1" puts an ID3v2 header in front of the first frame. The
    // title gives the header something to hold.
    if (tagged)
        arguments << QStringLiteral("-metadata") << QStringLiteral("title=Tagged") << QStringLiteral("-write_id3v2")
                  << QStringLiteral("1");
    arguments << QStringLiteral("-f") << QStringLiteral("adts") << path;
    QString error;
    QVERIFY2(AudioFixtures::run(QStringLiteral("ffmpeg"), arguments, &error), qPrintable(error));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Confirms the fixture really starts with "ID3" only in the tagged row, so that row proves the
    // reader gets past the header to the frames.
    QCOMPARE(written.read(3) == "ID3", tagged);
    // The stored duration of 4 s is used for the bitrate, although the audio lasts 0.5 s.
    verifyTechnicalRows(path, 4.0, {QStringLiteral("AAC"), rate, channelCount, channelText});
}

void SongInfoTest::deletedFileIsUnknownThroughout()
{
    // A real file is made and then removed, so the path is well formed but nothing is on disk.
    const QString path = makeFlac(QStringLiteral("deleted"), 44100, 2);
    QVERIFY(QFile::remove(path));
    const SongFileDetails::Texts texts =
        SongFileDetails::texts(SongFileDetails::read(path), path, 200, *m_localization);
    // Even the size is "Unknown" here, because there is no file to measure. The stored duration of
    // 200 s cannot give a bitrate without a size.
    for (const QString &text : {texts.fileSize, texts.audioFormat, texts.bitrate, texts.sampleRate, texts.channels})
        QCOMPARE(text, QStringLiteral("Unknown"));
}

void SongInfoTest::fileThatIsNotAudioShowsOnlyItsSize()
{
    // The ".flac" name is deliberate: the format still shows "Unknown", so the format text needs
    // the file to open as audio and not only a known extension.
    const QString path = m_environment->root() + QStringLiteral("/music/notes.flac");
    QVERIFY(AudioFixtures::writeFile(path, QByteArray(2500, 'x')));
    const SongFileDetails::Texts texts =
        SongFileDetails::texts(SongFileDetails::read(path), path, 200, *m_localization);
    // 2500 bytes is 2.5 KB, which rounds up to "3 KB".
    QCOMPARE(texts.fileSize, QStringLiteral("3 KB"));
    for (const QString &text : {texts.audioFormat, texts.bitrate, texts.sampleRate, texts.channels})
        QCOMPARE(text, QStringLiteral("Unknown"));
}

// With a stored duration of 0, only the bitrate is lost; the facts read from the file still show.
void SongInfoTest::zeroDurationHasNoBitrate()
{
    const SongFileDetails::Texts texts =
        SongFileDetails::texts(SongFileDetails::read(m_stereoFlac), m_stereoFlac, 0, *m_localization);
    QCOMPARE(texts.bitrate, QStringLiteral("Unknown"));
    QCOMPARE(texts.sampleRate, QStringLiteral("44100 Hz"));
    QCOMPARE(texts.channels, QStringLiteral("Stereo"));
    QCOMPARE(texts.audioFormat, QStringLiteral("FLAC"));
}

void SongInfoTest::viewTextsFollowTheLanguageButLoadedTextsKeepTheirs()
{
    SongInfoViewModel info;
    info.setLocalization(m_localization.get());
    // 245.9 s shows as "4:05".
    info.setSong(makeSong(m_stereoFlac, 245.9));
    QCOMPARE(info.durationText(), QStringLiteral("4:05"));
    QCOMPARE(info.fileSize(), QString()); // nothing before the load
    // loadTechnicalInfo reports through technicalInfoChanged and may finish later, so the spy
    // waits up to 5 s.
    QSignalSpy loaded(&info, &SongInfoViewModel::technicalInfoChanged);
    info.loadTechnicalInfo();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(info.channels(), QStringLiteral("Stereo"));
    QCOMPARE(info.closeTitle(), QStringLiteral("Close"));

    // A language change emits textsChanged exactly once. Labels and the close title follow at
    // once, but the loaded values keep the language they were loaded in.
    QSignalSpy texts(&info, &SongInfoViewModel::textsChanged);
    ConsoleCapture::linesOf([&] { m_localization->setLanguage(QStringLiteral("zh-Hans")); });
    QCOMPARE(texts.count(), 1);
    QCOMPARE(info.closeTitle(), QStringLiteral("关闭"));
    QCOMPARE(info.channelsLabel(), QStringLiteral("声道"));
    QCOMPARE(info.channels(), QStringLiteral("Stereo")); // as loaded
    // Loading again makes the channel text in the new language. The spy's wait looks for a new
    // emission beyond the one already counted.
    info.loadTechnicalInfo();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(info.channels(), QStringLiteral("立体声"));
}

void SongInfoTest::relativePathLiesInTheDocumentsFolder()
{
    // A stored path without a leading "/" is a file in the documents folder.
    const QString inDocuments = Paths::documentsFolder() + QStringLiteral("/Imported/song.flac");
    // The folder is made first so the copy has somewhere to go.
    QDir().mkpath(QFileInfo(inDocuments).path());
    QVERIFY(QFile::copy(m_stereoFlac, inDocuments));
    SongInfoViewModel info;
    info.setLocalization(m_localization.get());
    info.setSong(makeSong(QStringLiteral("Imported/song.flac"), 1));
    // The view model resolves the relative stored path against the documents folder before reading
    // the file.
    QCOMPARE(info.filePath(), inDocuments);
    QSignalSpy loaded(&info, &SongInfoViewModel::technicalInfoChanged);
    info.loadTechnicalInfo();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(info.audioFormat(), QStringLiteral("FLAC"));
    QCOMPARE(info.fileSize(), SongFileDetails::byteCount(QFileInfo(inDocuments).size()));
}

QQuickWindow *SongInfoTest::open(const Song &song)
{
    QQuickWindow *window = SongInfoWindowManager::shared().openWindow(*m_engine, song);
    // Waiting for exposure makes sure the window is on screen before tests check its geometry,
    // focus or children.
    if (window && !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

QQuickItem *SongInfoTest::find(QQuickWindow *window, const char *name) const
{
    // findChild searches the window's QObject children recursively by object name.
    auto *item = window->findChild<QQuickItem *>(QString::fromLatin1(name));
    if (!item)
        qFatal("no view named %s", name);
    return item;
}

QString SongInfoTest::rowValue(QQuickWindow *window, const char *row) const
{
    return find(window, row)->findChild<QQuickItem *>(QStringLiteral("value"))->property("text").toString();
}

bool SongInfoTest::waitForLoad(QQuickWindow *window)
{
    // The file-size row stays empty until the file has been read, and is never empty afterwards
    // (at worst "Unknown"). So this polls it for up to 5 s.
    return QTest::qWaitFor([&] { return !rowValue(window, "fileSizeRow").isEmpty(); }, 5000);
}

void SongInfoTest::clickClose(QQuickWindow *window)
{
    QQuickItem *button = find(window, "closeButton");
    // For a QQuickWindow, scene coordinates are window coordinates, so the mapped centre can go
    // straight to mouseClick.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void SongInfoTest::render(QQuickWindow *window, const QString &fileName)
{
    // A short pause lets pending drawing reach the window before it is grabbed.
    QTest::qWait(300);
    window->grabWindow().save(TestEnvironment::artifactsFolder() + QLatin1Char('/') + fileName);
}

void SongInfoTest::eachRequestOpensItsOwnWindow()
{
    SongInfoWindowManager &manager = SongInfoWindowManager::shared();
    const Song song = makeSong(m_stereoFlac, 1);
    QPointer<QQuickWindow> first = open(song);
    QVERIFY(first);
    QPointer<QQuickWindow> second = open(song);
    QVERIFY(second);
    QVERIFY(first != second);
    // The manager keeps its windows in the order they were opened.
    QCOMPARE(manager.windows(), (QList<QQuickWindow *>{first, second}));

    // Minimum and maximum equal to the size mean the window cannot be resized. It has close and
    // title hints only, and no transient parent, so it is not tied to another window.
    for (QQuickWindow *window : {first.data(), second.data()}) {
        QCOMPARE(window->title(), QStringLiteral("Song Information"));
        QCOMPARE(window->size(), QSize(500, 650));
        QCOMPARE(window->minimumSize(), QSize(500, 650));
        QCOMPARE(window->maximumSize(), QSize(500, 650));
        QVERIFY(window->flags() & Qt::WindowCloseButtonHint);
        QVERIFY(window->flags() & Qt::WindowTitleHint);
        QVERIFY(!(window->flags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(window->flags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!window->transientParent());
    }
    // Both centred on the screen, the newer one in front.
    QCOMPARE(first->position(), second->position());
    QCOMPARE(QRect(first->position(), first->size()).center(), first->screen()->availableGeometry().center());
    // Focus moves to the window opened last.
    QTRY_COMPARE(QGuiApplication::focusWindow(), second.data());
    QVERIFY(waitForLoad(first));
    QVERIFY(waitForLoad(second));
    QCOMPARE(rowValue(second, "titleRow"), QStringLiteral("Harbour Lights"));

    // A change of language reaches the labels at once, not the titles of open windows.
    ConsoleCapture::linesOf([&] { m_localization->setLanguage(QStringLiteral("zh-Hans")); });
    QCOMPARE(first->title(), QStringLiteral("Song Information"));
    QCOMPARE(find(first, "closeButton")->property("text").toString(), QStringLiteral("关闭"));
    QCOMPARE(find(first, "headerTitle")->property("text").toString(), QStringLiteral("歌曲详细信息"));
    QPointer<QQuickWindow> third = open(song);
    // A window opened after the change gets the title in the new language.
    QCOMPARE(third->title(), QStringLiteral("歌曲详细信息"));

    for (QQuickWindow *window : {first.data(), second.data(), third.data()})
        window->close();
    // The list is empty straight after the close calls, even though the objects are deleted later.
    QVERIFY(manager.windows().isEmpty());
    // Released once their close has completed.
    QTRY_VERIFY(!first && !second && !third);
}

void SongInfoTest::closingOneWindowLeavesTheOthers()
{
    SongInfoWindowManager &manager = SongInfoWindowManager::shared();
    // windowsChanged is counted over three opens and three closes.
    QSignalSpy changes(&manager, &SongInfoWindowManager::windowsChanged);
    QPointer<QQuickWindow> a = open(makeSong(m_stereoFlac, 1));
    QPointer<QQuickWindow> b = open(makeSong(m_stereoFlac, 2));
    QPointer<QQuickWindow> c = open(makeSong(m_stereoFlac, 3));
    QVERIFY(a && b && c);

    // Close on the middle window takes out only that entry; the remaining two keep their order.
    clickClose(b);
    QCOMPARE(manager.windows(), (QList<QQuickWindow *>{a, c}));
    QTRY_VERIFY(!b);
    QVERIFY(a->isVisible() && c->isVisible());

    a->close(); // the title bar's close button
    QCOMPARE(manager.windows(), QList<QQuickWindow *>{c});
    clickClose(c);
    QVERIFY(manager.windows().isEmpty());
    // Six emissions: one for each of the three opens and one for each of the three closes.
    QCOMPARE(changes.count(), 6);

    // Opening again starts with one entry.
    QPointer<QQuickWindow> d = open(makeSong(m_stereoFlac, 1));
    QCOMPARE(manager.windows(), QList<QQuickWindow *>{d});
    d->close();
}

void SongInfoTest::returnClosesTheWindow()
{
    QPointer<QQuickWindow> first = open(makeSong(m_stereoFlac, 1));
    QPointer<QQuickWindow> second = open(makeSong(m_stereoFlac, 1));
    // Key clicks go to the focused window, so focus is awaited first.
    QTRY_COMPARE(QGuiApplication::focusWindow(), second.data());
    QTest::keyClick(second.data(), Qt::Key_Return);
    QCOMPARE(SongInfoWindowManager::shared().windows(), QList<QQuickWindow *>{first});
    QTRY_VERIFY(!second);
    // The first window must be activated before it can take the key.
    first->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), first.data());
    // The keypad Enter key closes a window just like Return.
    QTest::keyClick(first.data(), Qt::Key_Enter);
    QVERIFY(SongInfoWindowManager::shared().windows().isEmpty());
}

void SongInfoTest::windowKeepsTheThemeItOpenedWith()
{
    // The theme is set in the main manager before the window opens.
    ConsoleCapture::linesOf([&] { m_themes->setTheme(AppTheme::builtInThemes().at(3)); });
    const AppTheme chosen = AppTheme::builtInThemes().at(3);
    QPointer<QQuickWindow> window = open(makeSong(m_stereoFlac, 1));
    auto *themeManager = window->property("themeManager").value<ThemeManager *>();
    QVERIFY(themeManager);
    // Each window has its own theme manager, not the shared one.
    QVERIFY(themeManager != m_themes.get());
    QCOMPARE(themeManager->currentTheme(), chosen);

    // A later choice in the main window does not reach it; a window opened after it shows it.
    const AppTheme later = AppTheme::builtInThemes().at(7);
    // A change in the shared manager after opening leaves the open window's theme as it was; the
    // next window takes the newer theme. So a window's manager copies the theme only when it
    // opens.
    ConsoleCapture::linesOf([&] { m_themes->setTheme(later); });
    QCOMPARE(themeManager->currentTheme(), chosen);
    QPointer<QQuickWindow> next = open(makeSong(m_stereoFlac, 1));
    QCOMPARE(next->property("themeManager").value<ThemeManager *>()->currentTheme(), later);
    window->close();
    next->close();
    // The theme manager goes with its window.
    QPointer<ThemeManager> guard(themeManager);
    QTRY_VERIFY(!guard);
}

void SongInfoTest::unknownSavedThemeGivesTheDefault()
{
    // An id that matches no built-in theme falls back to the first built-in one.
    m_settings->setSelectedThemeId(QStringLiteral("No Such Theme"));
    QPointer<QQuickWindow> window = open(makeSong(m_stereoFlac, 1));
    QCOMPARE(window->property("themeManager").value<ThemeManager *>()->currentTheme(), AppTheme::builtInThemes().first());
    QCOMPARE(AppTheme::builtInThemes().first().name, QStringLiteral("Ocean"));
    window->close();
    // Sets a known id afterwards, so later functions do not start from the unknown one.
    m_settings->setSelectedThemeId(QStringLiteral("Forest"));
}

void SongInfoTest::rendersAFlacWithItsCoverAndADeletedFile()
{
    // A real FLAC with a cover in the cover folder.
    const QString coverName = QStringLiteral("harbour.jpg");
    // The cover is written into the covers folder and the song names it by file name only.
    QVERIFY(AudioFixtures::writeFile(Paths::coversFolder() + QLatin1Char('/') + coverName,
                                     AudioFixtures::jpegImage(QColor(0x2E, 0x6F, 0x95), 300)));
    const Song song(QStringLiteral("Harbour Lights"), QStringLiteral("The Lanterns"), QStringLiteral("Night Roads"), 3,
                    2021, QStringLiteral("Pop"), 1.0, m_stereoFlac, coverName);
    QPointer<QQuickWindow> window = open(song);
    QVERIFY(waitForLoad(window));
    QCOMPARE(rowValue(window, "formatRow"), QStringLiteral("FLAC"));
    QCOMPARE(rowValue(window, "sampleRateRow"), QStringLiteral("44100 Hz"));
    QCOMPARE(rowValue(window, "channelsRow"), QStringLiteral("Stereo"));
    // The stored 1.0 s shows as "0:01".
    QCOMPARE(rowValue(window, "durationRow"), QStringLiteral("0:01"));
    QCOMPARE(rowValue(window, "filePathRow"), m_stereoFlac);
    QCOMPARE(rowValue(window, "fileSizeRow"), SongFileDetails::byteCount(QFileInfo(m_stereoFlac).size()));
    // Polled, because the cover image can become visible only after the window is first drawn.
    QTRY_VERIFY(find(window, "coverImage")->isVisible());
    QVERIFY(!find(window, "coverPlaceholder")->isVisible());
    render(window, QStringLiteral("song_info_flac.png"));
    window->close();

    // A file deleted after the scan, with a long path and a long title.
    const QString longFolder = m_environment->root() + QStringLiteral("/music/") + QString(60, QLatin1Char('d'))
                               + QStringLiteral("/") + QString(40, QLatin1Char('e'));
    const Song gone(QStringLiteral("A Very Long Title That Goes On And On Past The Width Of The Row Itself"),
                    QStringLiteral("Someone"), QStringLiteral("Somewhere"), 1, 2000, QString(), 245.9,
                    longFolder + QStringLiteral("/gone.flac"), QStringLiteral("missing-cover.jpg"));
    window = open(gone);
    QVERIFY(waitForLoad(window));
    for (const char *row : {"formatRow", "bitrateRow", "sampleRateRow", "channelsRow", "fileSizeRow"})
        QCOMPARE(rowValue(window, row), QStringLiteral("Unknown"));
    // The duration comes from the stored value, so it shows even though the file is gone.
    QCOMPARE(rowValue(window, "durationRow"), QStringLiteral("4:05"));
    QVERIFY(find(window, "coverPlaceholder")->isVisible());
    // The path wraps; the title stays on one line.
    QQuickItem *pathValue = find(window, "filePathRow")->findChild<QQuickItem *>(QStringLiteral("value"));
    QQuickItem *titleValue = find(window, "titleRow")->findChild<QQuickItem *>(QStringLiteral("value"));
    QVERIFY(pathValue->property("lineCount").toInt() > 1);
    QCOMPARE(titleValue->property("lineCount").toInt(), 1);
    render(window, QStringLiteral("song_info_deleted.png"));
    // Scrolled to the end: the file information with the wrapped path.
    auto *flickable = find(window, "scroller")->property("contentItem").value<QQuickItem *>();
    QVERIFY(flickable);
    flickable->setProperty("contentY", flickable->property("contentHeight").toReal() - flickable->height());
    render(window, QStringLiteral("song_info_deleted_end.png"));
    window->close();
}

void SongInfoTest::longValuesAreCutShortWithAnEllipsis_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addRow("en") << "en" << "A Very Long Title That Goes On And On Past The Width Of The Row Itself"
                        << "The Extraordinarily Long-Named Philharmonic Orchestra of Somewhere"
                        << "Collected Recordings, Volume Seven: The Later Years and Other Stories";
    QTest::addRow("zh-Hans") << "zh-Hans" << "一首名字非常非常长的歌曲，长到一行根本放不下它的全部文字，还要继续写下去"
                             << "一位名字很长很长的歌手和他的乐队以及所有来帮忙的朋友们一起"
                             << "一张名字很长的专辑：那些年我们一起听过的歌和没有说完的故事";
}

// A value wider than its row is cut short with "…" rather than in the middle of a letter; the
// path still wraps, and a value being selected shows whole.
void SongInfoTest::longValuesAreCutShortWithAnEllipsis()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    // Each data row switches language; cleanup switches back.
    ConsoleCapture::linesOf([&] { m_localization->setLanguage(language); });
    const QString longFolder = m_environment->root() + QStringLiteral("/music/") + QString(60, QLatin1Char('d'))
                               + QStringLiteral("/") + QString(40, QLatin1Char('e'));
    const Song song(title, artist, album, 1, 2000, QString(), 245.9, longFolder + QStringLiteral("/gone.flac"),
                    QStringLiteral("default_album"));
    QPointer<QQuickWindow> window = open(song);
    QVERIFY(waitForLoad(window));

    // Each long row shows an "elidedValue" item that is visible, truncated and one line high. Its
    // full "value" still holds the whole text, so cutting it short changes only what is drawn.
    for (const char *row : {"titleRow", "artistRow", "albumRow"}) {
        QQuickItem *rowItem = find(window, row);
        auto *shown = rowItem->findChild<QQuickItem *>(QStringLiteral("elidedValue"));
        QVERIFY2(shown, row);
        QVERIFY2(shown->isVisible(), row);
        QVERIFY2(shown->property("truncated").toBool(), row);
        QCOMPARE(shown->property("lineCount").toInt(), 1);
        // Within its row, which lies within the window.
        const QRectF area = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        // A half-pixel margin allows for rounding when the two rectangles are mapped to the scene.
        QVERIFY2(area.right() <= rowItem->mapRectToScene(QRectF(0, 0, rowItem->width(), 1)).right() + 0.5, row);
        QCOMPARE(rowValue(window, row), QString::fromUtf8(row) == QStringLiteral("titleRow") ? title
                                        : QString::fromUtf8(row) == QStringLiteral("artistRow") ? artist : album);
    }
    // A short value is not cut.
    QVERIFY(!find(window, "durationRow")->findChild<QQuickItem *>(QStringLiteral("elidedValue"))->property("truncated").toBool());
    // The path wraps and is never cut.
    QQuickItem *path = find(window, "filePathRow");
    QVERIFY(path->findChild<QQuickItem *>(QStringLiteral("value"))->property("lineCount").toInt() > 1);
    QVERIFY(!path->findChild<QQuickItem *>(QStringLiteral("elidedValue"))->isVisible());
    render(window, QStringLiteral("song_info_long_values_%1.png").arg(language));

    // Pressing into the title to select it shows the whole value.
    auto *titleValue = find(window, "titleRow")->findChild<QQuickItem *>(QStringLiteral("value"));
    // A click 20 px into the title's value, halfway down. The full value then becomes fully opaque
    // and the cut-short copy is hidden.
    const QPointF inside = titleValue->mapToScene(QPointF(20, titleValue->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, inside.toPoint());
    QTRY_COMPARE(titleValue->opacity(), 1.0);
    QVERIFY(!find(window, "titleRow")->findChild<QQuickItem *>(QStringLiteral("elidedValue"))->isVisible());
    window->close();
}

// QTEST_MAIN creates the application object, then runs initTestCase and every test slot in order,
// calling cleanup after each.
QTEST_MAIN(SongInfoTest)
#include "tst_songinfo.moc"
