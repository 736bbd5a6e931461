/*
 * Tests the lyric parser through data-driven Qt Test cases covering four areas: turning LRC text
 * into sorted timed lines, choosing the line for a playback time, finding the .lrc beside a song,
 * and loading a file from disk in any of many encodings while checking what reaches the console.
 * Each test function reads its rows from a matching _data function and compares results row by
 * row. A TestEnvironment built once in initTestCase provides the temporary root and documents
 * folder that every file-based test writes under. The helpers build fixtures: lrcOf formats times
 * as LRC tags, encoded turns the text into another charset through iconv, and writeFile puts the
 * bytes on disk.
 */
#include "ConsoleCapture.h"
#include "FifoFixture.h"
#include "LyricParser.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <iconv.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using Times = QList<double>;

// Qt Test runs initTestCase first, then each private slot as a test function, calling it once for
// each row of its _data function.
class LyricParserTest : public QObject
{
    Q_OBJECT

private:
    // Made once for the whole run, so all rows share one temporary root; the rows keep distinct
    // file names (data tags or separate folders) so their files do not collide.
    std::unique_ptr<TestEnvironment> m_env;

    // The parent folders are made first because QFile::open does not create missing folders. A
    // failed open records a test failure and returns from this helper only.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The text in the charset, written by glibc's iconv: another converter than the one the app
    // reads with. Empty when iconv cannot write it.
    static QByteArray encoded(const char *charset, const QString &text)
    {
        // The converter goes from UTF-8 to the named charset; iconv_t(-1) means glibc does not
        // know that name.
        const iconv_t converter = iconv_open(charset, "UTF-8");
        if (converter == iconv_t(-1))
            return {};
        QByteArray utf8 = text.toUtf8();
        // Four output bytes per input byte always suffice: each code point takes at least one
        // UTF-8 byte, and the widest target used here, UTF-32, takes four, so 10 input bytes need
        // at most 40.
        QByteArray out(utf8.size() * 4, '\0');
        char *in = utf8.data();
        size_t inLeft = size_t(utf8.size());
        char *written = out.data();
        size_t outLeft = size_t(out.size());
        // One call converts the whole text. A character the charset cannot hold makes iconv return
        // size_t(-1), and the empty result is caught later by the size check in loadEncodedLyrics.
        const bool ok = iconv(converter, &in, &inLeft, &written, &outLeft) != size_t(-1);
        iconv_close(converter);
        // outLeft is the unused tail of the buffer, so cutting it off leaves exactly the converted
        // bytes.
        out.truncate(out.size() - qsizetype(outLeft));
        return ok ? out : QByteArray();
    }

    // LRC text: the metadata lines, then one line [mm:ss.xx]text for each time.
    static QString lrcOf(const QString &metadata, const Times &times, const QStringList &texts,
                         QLatin1StringView lineEnd = QLatin1StringView("\n"))
    {
        QString lrc = metadata;
        for (qsizetype i = 0; i < times.size(); ++i) {
            // Times are rounded to centiseconds and split into minutes, seconds and hundredths:
            // 97.0 gives 9700, then 9700/6000 = 1, 9700/100%60 = 37 and 9700%100 = 0, written as
            // [01:37.00]; 12.4 gives [00:12.40].
            const int centiseconds = qRound(times[i] * 100);
            lrc += QStringLiteral("[%1:%2.%3]")
                       .arg(centiseconds / 6000, 2, 10, QLatin1Char('0'))
                       .arg(centiseconds / 100 % 60, 2, 10, QLatin1Char('0'))
                       .arg(centiseconds % 100, 2, 10, QLatin1Char('0'))
                   + texts[i] + lineEnd;
        }
        return lrc;
    }

    // Only the timestamps are set and the text is left at its default; the tests that use these
    // lines compare only the returned index.
    static QList<LyricLine> linesAt(const Times &times)
    {
        QList<LyricLine> lines;
        for (double t : times) {
            LyricLine line;
            line.timestamp = t;
            lines.append(line);
        }
        return lines;
    }

private slots:
    // Runs once before any test function, so the environment exists for every row that follows.
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    void parse_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<Times>("times");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("hundredths") << "[00:12.34]Hello" << Times{12.34} << QStringList{QStringLiteral("Hello")};
        QTest::newRow("milliseconds") << "[00:12.345]Hello" << Times{12.345} << QStringList{QStringLiteral("Hello")};
        QTest::newRow("no fraction") << "[00:12]Hello" << Times{12.0} << QStringList{QStringLiteral("Hello")};
        // A single fraction digit is read as tenths, so .3 is 0.3 and not 0.03; 01:37.0 is 60 + 37
        // = 97 seconds.
        QTest::newRow("one-digit fraction is tenths") << "[00:12.3]Hello\n[01:37.0]again" << Times{12.3, 97.0}
                                                      << QStringList{QStringLiteral("Hello"), QStringLiteral("again")};
        // A fraction of four digits is not a time tag, so the whole line is dropped and nothing is
        // returned.
        QTest::newRow("four-digit fraction") << "[00:12.3456]Hello" << Times{} << QStringList{};
        QTest::newRow("one-digit minutes") << "[1:02.00]Hello\n[3:05.20]on" << Times{62.0, 185.2}
                                           << QStringList{QStringLiteral("Hello"), QStringLiteral("on")};
        // Minutes can run to three digits: 105:00.00 is 105 × 60 = 6300, and 999:59.999 is 59940 +
        // 59.999.
        QTest::newRow("three-digit minutes") << "[99:59.99]a\n[105:00.00]b\n[999:59.999]c" << Times{5999.99, 6300.0, 59999.999}
                                             << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        // Four minute digits or a single seconds digit in the first tag drop the line.
        QTest::newRow("four-digit minutes, one-digit seconds") << "[1000:00.00]a\n[00:5.00]b" << Times{} << QStringList{};
        // Space, tab or ideographic space is accepted only right before the closing bracket.
        QTest::newRow("blanks before the bracket")
            << QString::fromUtf8("[00:32.71 ]a\n[00:33.5\t]b\n[00:34  ]c\n[00:35.00\u3000]d") << Times{32.71, 33.5, 34.0, 35.0}
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        QTest::newRow("blanks before the bracket, in a run") << "[00:01.00 ][00:02 ] x" << Times{1.0, 2.0}
                                                             << QStringList{QStringLiteral("x"), QStringLiteral("x")};
        // A blank anywhere else inside the tag makes it no time tag, so all four lines are
        // dropped.
        QTest::newRow("blanks elsewhere in the tag") << "[ 00:01.00]a\n[00 :02.00]b\n[00:03 .00]c\n[00:04. 5]d"
                                                     << Times{} << QStringList{};
        // Metadata lines give no lyric lines, and the +500 ms offset moves 1.00 to 0.5.
        QTest::newRow("tag lines skipped, the offset applied")
            << "[ar:Someone]\n[ti:Title]\n[offset:+500]\n[00:01.00]a" << Times{0.5} << QStringList{QStringLiteral("a")};
        // Words before the first tag are dropped; only the words after it are kept.
        QTest::newRow("tag after leading words")
            << "Intro [00:03.00] go" << Times{3.0} << QStringList{QStringLiteral("go")};
        // A line that starts with a metadata tag is taken as a tag line, so the time tag after it
        // is never read.
        QTest::newRow("tag line swallows time") << "[ar:X][00:01.00]text" << Times{} << QStringList{};
        QTest::newRow("empty words") << "[00:07.50]" << Times{7.5} << QStringList{QStringLiteral("")};
        QTest::newRow("blanks trimmed")
            << "  [00:01.00]  spaced  " << Times{1.0} << QStringList{QStringLiteral("spaced")};
        QTest::newRow("ideographic space and tab trimmed")
            << QString::fromUtf8("\t\u3000[00:01.00]\u3000词\t") << Times{1.0} << QStringList{QString::fromUtf8("词")};
        // The line is still kept, but with full-width digits its time reads as 0.
        QTest::newRow("full-width digits count as zero")
            << QString::fromUtf8("[０１:０２.３４]x") << Times{0.0} << QStringList{QStringLiteral("x")};
        // Seconds above 59 are not rejected, so 00:75.00 stays 75 seconds.
        QTest::newRow("no range check") << "[00:75.00]a\n[99:59.99]b" << Times{75.0, 5999.99}
                                        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // The sort is stable: both 2.00 lines keep their file order, b before c.
        QTest::newRow("sorted, equal times keep file order")
            << "[00:02.00]b\n[00:01.00]a\n[00:02.00]c" << Times{1.0, 2.0, 2.0}
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("CR LF line ends") << "[00:01.00]a\r\n[00:02.00]b\r\n" << Times{1.0, 2.0}
                                         << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // Lone CR, U+2028, U+0085 and form feed each end a line, just as LF does.
        QTest::newRow("CR only and other separators")
            << QString::fromUtf8("[00:01.00]a\r[00:02.00]b\u2028[00:03.00]c\u0085[00:04.00]d\f[00:05.00]e")
            << Times{1.0, 2.0, 3.0, 4.0, 5.0}
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};
        // Empty lines, plain words and a bracket without digits give no lines.
        QTest::newRow("plain text lines dropped") << "just words\n\n[xx:yy]no" << Times{} << QStringList{};

        // Several time tags in a row: the words once at each time, never a tag as words.
        const QString chorus = QStringLiteral("chorus");
        QTest::newRow("two tags, one line each") << "[00:10.50][00:30.00]chorus" << Times{10.5, 30.0}
                                                 << QStringList{chorus, chorus};
        QTest::newRow("three tags out of order") << "[00:30.00][00:10.00][00:20.000]chorus" << Times{10.0, 20.0, 30.0}
                                                 << QStringList{chorus, chorus, chorus};
        QTest::newRow("repeats sorted among the other lines, equal times in file order")
            << "[00:05.00]verse\n[00:01.00][00:07.00]chorus\n[00:07.00]after"
            << Times{1.0, 5.0, 7.0, 7.0}
            << QStringList{chorus, QStringLiteral("verse"), chorus, QStringLiteral("after")};
        QTest::newRow("blanks between the tags") << QString::fromUtf8("[00:01.00] [00:02]\t\u3000[00:03.00]  Hi ")
                                                 << Times{1.0, 2.0, 3.0}
                                                 << QStringList{QStringLiteral("Hi"), QStringLiteral("Hi"), QStringLiteral("Hi")};
        // Each tag still gives its own line even when no words follow, and the text is empty.
        QTest::newRow("repeated tags without words") << "[00:01.00][00:02.00]" << Times{1.0, 2.0}
                                                     << QStringList{QString(), QString()};
        QTest::newRow("after leading words") << "Intro [00:03.00][00:04.00] go" << Times{3.0, 4.0}
                                             << QStringList{QStringLiteral("go"), QStringLiteral("go")};
        // A tag that comes after words starts a new line rather than repeating the earlier words.
        QTest::newRow("a tag after words starts its own line") << "[00:10]a [00:20]b" << Times{10.0, 20.0}
                                                                << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // The full-width tag in the run reads as 0, so after sorting its line comes before the one
        // at 1.0.
        QTest::newRow("full-width digits in the second tag") << QString::fromUtf8("[00:01.00][０１:０２]x")
                                                             << Times{0.0, 1.0}
                                                             << QStringList{QStringLiteral("x"), QStringLiteral("x")};
        // Once words have started, a later bracket is kept as part of the text.
        QTest::newRow("brackets later in the words stay") << "[00:10]a [b] c" << Times{10.0}
                                                          << QStringList{QStringLiteral("a [b] c")};
        // In a run, a bracket that fails the time form ends the run and stays in the words: [0:2]
        // has one seconds digit, [00:20.] has a dot with no digits, and [00:20.1234] has four
        // fraction digits.
        QTest::newRow("a bracket that is no time tag stays")
            << "[00:10][0:2]x\n[00:11][00:20.]y\n[00:12][00:20.1234]z" << Times{10.0, 11.0, 12.0}
            << QStringList{QStringLiteral("[0:2]x"), QStringLiteral("[00:20.]y"), QStringLiteral("[00:20.1234]z")};
        // Within a run, one-digit minutes and a missing fraction still count. Each line therefore
        // gives two entries: x at 10 and 20, y at 11 and 20.5, which sort into the order x, y, x,
        // y.
        QTest::newRow("shorter forms in a run") << "[00:10][0:20]x\n[00:11][00:20.5]y" << Times{10.0, 11.0, 20.0, 20.5}
                                                << QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x"),
                                                               QStringLiteral("y")};

        // Word stamps of enhanced LRC: the line shows its words.
        QTest::newRow("word stamps") << "[00:01.00]<00:01.00>Some <00:01.50>lyrics <00:02.00>here <00:02.40>"
                                     << Times{1.0} << QStringList{QStringLiteral("Some lyrics here")};
        // Stamps with a one-digit fraction, one-digit or three-digit minutes, or a blank before
        // the closing angle bracket are all removed, while the space typed between the words is
        // kept.
        QTest::newRow("word stamps between characters")
            << QString::fromUtf8("[00:01.00]<00:01.00>床<00:01.3>前 <1:01.500 >明<105:02>月") << Times{1.0}
            << QStringList{QString::fromUtf8("床前 明月")};
        QTest::newRow("word stamps alone leave an empty line") << "[00:05.00]<00:05.00> <00:06.00>" << Times{5.0}
                                                               << QStringList{QString()};
        QTest::newRow("word stamps with repeated tags") << "[00:01.00][00:09.00]<00:01.00>la <00:01.20>la"
                                                        << Times{1.0, 9.0}
                                                        << QStringList{QStringLiteral("la la"), QStringLiteral("la la")};
        // Text in angle brackets stays when it is no stamp: a lone "<3", seconds with one digit, a
        // fraction with four digits, or a stamp with no closing bracket.
        QTest::newRow("angle brackets that are no stamps stay")
            << "[00:01.00]a <3 b\n[00:02.00]<00:1.00>c<0:00.0000>\n[00:03.00]<00:01.00" << Times{1.0, 2.0, 3.0}
            << QStringList{QStringLiteral("a <3 b"), QStringLiteral("<00:1.00>c<0:00.0000>"), QStringLiteral("<00:01.00")};

        // [offset:N] in milliseconds: sooner for a positive N, later for a negative one.
        const QString lyrics = QStringLiteral("[00:00.20]a\n[00:01.00]b\n[00:04.50]c\n");
        const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        // +500 ms: 0.2 − 0.5 would be −0.3 and is held at 0, 1.0 becomes 0.5, and 4.5 becomes 4.0.
        QTest::newRow("positive offset, none before 0") << QStringLiteral("[offset:+500]\n") + lyrics << Times{0.0, 0.5, 4.0} << abc;
        QTest::newRow("offset without a sign") << QStringLiteral("[offset:500]\n") + lyrics << Times{0.0, 0.5, 4.0} << abc;
        // −3000 ms adds three seconds: 0.2 becomes 3.2, 1.0 becomes 4.0, and 4.5 becomes 7.5.
        QTest::newRow("negative offset") << QStringLiteral("[offset:-3000]\n") + lyrics << Times{3.2, 4.0, 7.5} << abc;
        // An offset placed after the lyrics still shifts every line, here by +10 seconds.
        QTest::newRow("offset at the end of the file") << lyrics + QStringLiteral("[offset:-10000]") << Times{10.2, 11.0, 14.5} << abc;
        // Blanks around the number are allowed; with +1000 ms, both 0.2 and 1.0 end at 0, and 4.5
        // becomes 3.5.
        QTest::newRow("offset with blanks") << QStringLiteral("[offset: +1000 ]\n") + lyrics << Times{0.0, 0.0, 3.5} << abc;
        // The later −500 ms replaces the earlier +500 ms, so the times grow by half a second.
        QTest::newRow("the last offset holds") << QStringLiteral("[offset:+500]\n") + lyrics + QStringLiteral("[offset:-500]") << Times{0.7, 1.5, 5.0}
                                               << abc;
        // A trailing letter, an empty value, the eleven-digit value and a decimal each leave the
        // times unchanged.
        QTest::newRow("an offset that is no number shifts nothing")
            << QStringLiteral("[offset:+5x]\n[offset:]\n[offset:99999999999]\n[offset:0.5]\n") + lyrics << Times{0.2, 1.0, 4.5}
            << abc;
        // Lines are ordered by their times before the shift: b (0.5) comes before a and d (1.0),
        // and all three end at 0 after +2000 ms without changing places, while c goes from 3.0 to
        // 1.0.
        QTest::newRow("offset keeps the order of equal times")
            << "[offset:+2000]\n[00:01.00]a\n[00:00.50]b\n[00:03.00]c\n[00:01.00]d" << Times{0.0, 0.0, 0.0, 1.0}
            << QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("c")};
        // The leading metadata tag makes this a tag line, so neither time tag gives a line.
        QTest::newRow("a tag line before repeated tags") << "[ar:X][00:01.00][00:02.00]text" << Times{}
                                                         << QStringList{};
    }
    void parse()
    {
        QFETCH(QString, content);
        QFETCH(Times, times);
        QFETCH(QStringList, texts);
        const QList<LyricLine> lines = LyricParser::parse(content);
        // The counts are compared first, so the loop below never indexes past the expected lists.
        QCOMPARE(lines.size(), times.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].timestamp, times[i]);
            QCOMPARE(lines[i].text, texts[i]);
        }
    }

    // Two parses of the same text compare equal line by line, although every line gets a different
    // id, both within one parse and across the two parses.
    void equalityIgnoresIdentity()
    {
        const QString content = QStringLiteral("[00:01.00]a\n[00:02.00]b");
        const QList<LyricLine> first = LyricParser::parse(content);
        const QList<LyricLine> second = LyricParser::parse(content);
        QCOMPARE(first, second);
        QVERIFY(first[0].id != second[0].id);
        QVERIFY(first[0].id != first[1].id);
    }

    void currentLineIndex_data()
    {
        QTest::addColumn<Times>("times");
        QTest::addColumn<double>("time");
        QTest::addColumn<qsizetype>("expected"); // -1 for none

        // With times 1, 2, 2 and 5, the expected index is the last line whose time is at or before
        // the given time: 2.0 and 4.99 both give index 2, the second of the equal lines.
        const Times lines{1.0, 2.0, 2.0, 5.0};
        QTest::newRow("empty list") << Times{} << 3.0 << qsizetype(-1);
        QTest::newRow("before the first line") << lines << 0.5 << qsizetype(-1);
        QTest::newRow("exactly on a line") << lines << 1.0 << qsizetype(0);
        QTest::newRow("equal times give the later") << lines << 2.0 << qsizetype(2);
        QTest::newRow("between lines") << lines << 4.99 << qsizetype(2);
        QTest::newRow("after the last line") << lines << 500.0 << qsizetype(3);
        // A NaN time matches no line, just as a time before the first line does.
        QTest::newRow("NaN time") << lines << std::numeric_limits<double>::quiet_NaN() << qsizetype(-1);
    }
    void currentLineIndex()
    {
        QFETCH(Times, times);
        QFETCH(double, time);
        QFETCH(qsizetype, expected);
        // value_or(-1) turns an empty result into −1, so one column covers both a found line and
        // none.
        QCOMPARE(LyricParser::currentLineIndex(linesAt(times), time).value_or(-1), expected);
    }

    void findLyricFile_data()
    {
        QTest::addColumn<QString>("songPath");    // "@" stands for a temporary folder
        QTest::addColumn<QString>("existing");    // what is made at the candidate: "file", "folder" or ""
        QTest::addColumn<QString>("candidate");

        // Only the last extension is replaced: Track.01.flac looks for Track.01.lrc.
        QTest::newRow("absolute, last extension only") << "@/y/Track.01.flac" << "file" << "@/y/Track.01.lrc";
        // A relative song path is resolved inside the documents folder, which the '%' in the
        // candidate expands to.
        QTest::newRow("relative inside documents") << "Music/a.mp3" << "file" << "%/Music/a.lrc";
        QTest::newRow("name without extension") << "@/y/Track" << "file" << "@/y/Track.lrc";
        // A folder at the candidate path is returned just as a file would be.
        QTest::newRow("a folder counts as found") << "@/z/b.ogg" << "folder" << "@/z/b.lrc";
        QTest::newRow("nothing there") << "@/w/c.mp3" << "" << "@/w/c.lrc";
        // The "upper" row writes d.LRC and expects no match.
        QTest::newRow("no other letter case") << "@/v/d.mp3" << "upper" << "@/v/d.lrc";
    }
    void findLyricFile()
    {
        QFETCH(QString, songPath);
        QFETCH(QString, existing);
        QFETCH(QString, candidate);
        const QString root = m_env->root() + QStringLiteral("/songs");
        // QString::replace changes the local copy it was given; '@' becomes the songs root and '%'
        // becomes the documents folder.
        const auto expand = [&](QString path) {
            return path.replace(QLatin1Char('@'), root).replace(QLatin1Char('%'), m_env->documentsFolder());
        };
        const QString candidatePath = expand(candidate);
        if (existing == QLatin1String("file"))
            writeFile(candidatePath, "[00:01.00]x");
        else if (existing == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(candidatePath));
        else if (existing == QLatin1String("upper"))
            writeFile(candidatePath.chopped(3) + QStringLiteral("LRC"), "[00:01.00]x");

        const std::optional<QString> found = LyricParser::findLyricFile(expand(songPath));
        // A file or folder must come back as exactly the candidate path; in every other row
        // nothing may be found.
        if (existing == QLatin1String("file") || existing == QLatin1String("folder"))
            QCOMPARE(found.value_or(QString()), candidatePath);
        else
            QVERIFY(!found.has_value());
    }

    // Files as other systems write them: each shows its lines, and nothing goes to the console.
    void loadEncodedLyrics_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Times>("times");
        QTest::addColumn<QStringList>("texts");

        // No time has more than two decimals, so lrcOf writes each one exactly and the loaded
        // times match.
        const Times zhTimes{0.5, 3.2, 7.8, 12.4, 17.0};
        const QStringList zh = QString::fromUtf8("静夜思|床前明月光|疑是地上霜|举头望明月|低头思故乡").split(QLatin1Char('|'));
        const QString zhLrc = lrcOf(QString::fromUtf8("[ti:静夜思]\n[ar:李白]\n[al:唐诗]\n"), zhTimes, zh);
        QTest::addRow("UTF-8 control") << zhLrc.toUtf8() << zhTimes << zh;
        QTest::addRow("UTF-8 with BOM") << "\xef\xbb\xbf" + zhLrc.toUtf8() << zhTimes << zh;
        QTest::addRow("GBK") << encoded("GBK", zhLrc) << zhTimes << zh;
        // A byte that is no GBK in a lyric line: that character is lost, the file still shows.
        const qsizetype split = zhLrc.indexOf(QString::fromUtf8("地上霜"));
        QStringList zhStray = zh;
        zhStray[2] = QString::fromUtf8("疑是\uFFFD地上霜");
        QTest::addRow("GBK with a stray byte")
            << encoded("GBK", zhLrc.left(split)) + '\xff' + encoded("GBK", zhLrc.mid(split)) << zhTimes << zhStray;

        // What Windows Notepad saves as "Unicode": UTF-16 LE with a mark and CR LF line ends.
        const QString notepadLrc = lrcOf(QString::fromUtf8("[ti:静夜思]\r\n"), zhTimes, zh, QLatin1StringView("\r\n"));
        // glibc writes no byte-order mark for the LE and BE charset names, so each row adds its
        // mark by hand.
        QTest::addRow("UTF-16 LE with BOM") << "\xff\xfe" + encoded("UTF-16LE", notepadLrc) << zhTimes << zh;
        QTest::addRow("UTF-16 BE with BOM") << "\xfe\xff" + encoded("UTF-16BE", zhLrc) << zhTimes << zh;
        // The pointer-and-length constructor is needed because these marks hold NUL bytes, which a
        // plain C string would stop at.
        QTest::addRow("UTF-32 LE with BOM") << QByteArray("\xff\xfe\0\0", 4) + encoded("UTF-32LE", zhLrc) << zhTimes << zh;
        QTest::addRow("UTF-32 BE with BOM") << QByteArray("\0\0\xfe\xff", 4) + encoded("UTF-32BE", zhLrc) << zhTimes << zh;
        // A last byte of half a UTF-16 unit becomes a replacement character.
        QStringList zhCut = zh;
        zhCut.last() += QChar(QChar::ReplacementCharacter);
        // chopped(2) removes the final UTF-16 unit, the last newline, and the single added zero
        // byte leaves half a unit, which appears after the last line's words.
        QTest::addRow("UTF-16 LE with BOM, cut short")
            << "\xff\xfe" + encoded("UTF-16LE", zhLrc).chopped(2) + QByteArray(1, '\0') << zhTimes << zhCut;

        const Times zhtTimes{1.0, 4.0, 8.0, 12.5, 16.25};
        const QStringList zht = QString::fromUtf8("靜夜思|床前明月光|疑是地上霜|舉頭望明月|低頭思故鄉").split(QLatin1Char('|'));
        QTest::addRow("Big5") << encoded("BIG5", lrcOf(QString::fromUtf8("[ti:靜夜思]\n[ar:李白]\n"), zhtTimes, zht))
                              << zhtTimes << zht;

        const Times jaTimes{1.0, 5.0, 9.0, 13.0, 17.0, 21.0, 25.0};
        const QStringList ja = QString::fromUtf8("さくら さくら|やよいの空は|見わたす限り|かすみか雲か|匂いぞ出ずる|いざや いざや|見にゆかん")
                                   .split(QLatin1Char('|'));
        QTest::addRow("Shift-JIS") << encoded("SHIFT_JIS", lrcOf(QString::fromUtf8("[ti:さくらさくら]\n"), jaTimes, ja))
                                   << jaTimes << ja;

        const Times koTimes{1.0, 6.0, 11.0, 16.0};
        const QStringList ko = QString::fromUtf8("아리랑 아리랑 아라리요|아리랑 고개로 넘어간다|나를 버리고 가시는 님은|십리도 못가서 발병난다")
                                   .split(QLatin1Char('|'));
        QTest::addRow("EUC-KR") << encoded("EUC-KR", lrcOf(QString::fromUtf8("[ti:아리랑]\n[ar:민요]\n"), koTimes, ko))
                                << koTimes << ko;
        // Windows' Korean code page has syllables that EUC-KR lacks.
        QStringList uhc = ko;
        uhc[3] = QString::fromUtf8("똠방각하 십리도 못가서");
        QTest::addRow("Windows-949") << encoded("CP949", lrcOf(QString::fromUtf8("[ti:아리랑]\n"), koTimes, uhc))
                                     << koTimes << uhc;

        // A © written by a Windows tagger in an otherwise plain English file.
        const Times enTimes{1.0, 5.5, 10.0, 14.5, 19.0, 23.5};
        const QStringList en{QStringLiteral("Wake up, the sun is on the hill"),
                             QStringLiteral("The kettle sings, the house is still"),
                             QStringLiteral("We walk the road we walked before"),
                             QStringLiteral("And leave the key beside the door"),
                             QStringLiteral("The morning light is soft and new"),
                             QStringLiteral("And every song comes back to you")};
        const QString enMetadata = QString::fromUtf8("[ti:Morning Song]\n[ar:The Quiet Band]\n[al:Early Light © 2004]\n");
        // Only the © in the album tag is outside ASCII. The lyric lines are plain, so the row
        // checks that the file still loads with the right lines and times.
        QTest::addRow("a Windows-1252 byte in an ASCII file") << encoded("CP1252", lrcOf(enMetadata, enTimes, en))
                                                              << enTimes << en;
        QStringList enAccents = en;
        enAccents[4] = QString::fromUtf8("Café at nine, the light is new");
        // Here a non-ASCII letter sits in a lyric line, so the decoding must get the é right for
        // the text to match.
        QTest::addRow("Windows-1252 words") << encoded("CP1252", lrcOf(enMetadata, enTimes, enAccents)) << enTimes
                                            << enAccents;

        const Times csTimes{1.0, 5.5, 10.0, 14.5};
        const QStringList cs = QString::fromUtf8("Vstávej, slunce už je na kopci|Konvice zpívá, dům je tichý|"
                                                 "Jdeme cestou, kterou jsme šli dřív|A necháme klíč u dveří")
                                   .split(QLatin1Char('|'));
        QTest::addRow("Windows-1250")
            << encoded("CP1250", lrcOf(QString::fromUtf8("[ti:Ranní píseň]\n[ar:Tichá kapela]\n"), csTimes, cs)) << csTimes
            << cs;

        const QStringList ru = QString::fromUtf8("Просыпайся, солнце уже на холме|Чайник поёт, в доме тихо|"
                                                 "Мы идём дорогой, которой шли прежде|И оставляем ключ у двери")
                                   .split(QLatin1Char('|'));
        QTest::addRow("Windows-1251")
            << encoded("CP1251", lrcOf(QString::fromUtf8("[ti:Утренняя песня]\n"), csTimes, ru)) << csTimes << ru;
    }
    void loadEncodedLyrics()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Times, times);
        QFETCH(QStringList, texts);
        // On failure the encoded helper returns empty bytes, so a fixture this small means iconv
        // could not write the charset.
        QVERIFY2(bytes.size() > 3, "iconv wrote no fixture");
        // Each row writes its own file, named after its data tag, under encoded/.
        const QString path = m_env->root() + QStringLiteral("/encoded/") + QString::fromUtf8(QTest::currentDataTag())
                             + QStringLiteral(".lrc");
        writeFile(path, bytes);

        // Output written while loading is collected until finish(); an empty list means the loader
        // printed nothing.
        ConsoleCapture console;
        const QList<LyricLine> lines = LyricParser::loadLyrics(path);
        QCOMPARE(console.finish(), QStringList());
        QStringList shown;
        Times shownTimes;
        for (const LyricLine &line : lines) {
            shown.append(line.text);
            shownTimes.append(line.timestamp);
        }
        QCOMPARE(shown, texts);
        QCOMPARE(shownTimes, times);
    }

    void loadLyrics_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "folder" or "fifo": the path is one
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QString>("message"); // the console line before the path; empty for none

        const QString unreadable = QStringLiteral("无法读取歌词文件: ");
        QTest::newRow("UTF-8 text") << QByteArray("[ti:T]\n[00:01.00]a\n[00:02.00]b\n") << 2 << QString();
        QTest::newRow("empty") << QByteArray() << 0 << QString();
        // Neither marked nor UTF-8: Windows-1252 is what the detector makes of it.
        QTest::newRow("not UTF-8") << QByteArray("[00:01.00]\xff\xfe bad") << 1 << QString();
        // Compressed bytes, in no encoding the detector can name.
        QTest::newRow("binary") << qCompress(QByteArray("[00:01.00]words of a song\n").repeated(20)) << 0 << unreadable;
        QTest::newRow("a folder") << QByteArray("folder") << 0 << unreadable;
        // Opening a FIFO would block until something writes to it.
        QTest::newRow("a FIFO") << QByteArray("fifo") << 0 << unreadable;

        // Valid lines of 12 bytes up to the limit; blanks fill the rest.
        const QByteArray line = "[00:01.00]a\n";
        // The number of whole 12-byte lines that fit in the limit; the remainder, under 12 bytes,
        // is padded with spaces so the file is exactly maximumFileBytes long.
        const qsizetype lines = LyricParser::maximumFileBytes / line.size();
        QByteArray atLimit = line.repeated(lines);
        atLimit.append(QByteArray(LyricParser::maximumFileBytes - atLimit.size(), ' '));
        QTest::newRow("at the size limit") << atLimit << int(lines) << QString();
        // One extra newline puts the file a byte over the limit, so nothing is loaded and the
        // too-large message is printed.
        QTest::newRow("one byte above the size limit")
            << atLimit + "\n" << 0 << QStringLiteral("歌词文件过大，未加载: ");
    }
    void loadLyrics()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lineCount);
        QFETCH(QString, message);
        const QString path = m_env->root() + QStringLiteral("/load/") + QString::fromUtf8(QTest::currentDataTag())
                             + QStringLiteral(".lrc");
        // Held in an optional so the FIFO exists only for its row and is removed when the test
        // function returns.
        std::optional<FifoFixture> fifo;
        if (bytes == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (bytes == "fifo") {
            fifo.emplace(path);
            QVERIFY(fifo->isValid());
        } else {
            writeFile(path, bytes);
        }

        ConsoleCapture console;
        const QList<LyricLine> lines = LyricParser::loadLyrics(path);
        const QStringList printed = console.finish();
        if (fifo)
            QVERIFY2(!fifo->releasedAReader(), "the FIFO was opened");
        QCOMPARE(lines.size(), lineCount);
        // The console must show either nothing or exactly one line: the message followed by the
        // file's path.
        QCOMPARE(printed, message.isEmpty() ? QStringList() : QStringList{message + path});
    }
};

// Builds main with a QCoreApplication, not a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(LyricParserTest)
#include "tst_lyricparser.moc"
