#include "ConsoleCapture.h"
#include "FifoFixture.h"
#include "LyricParser.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using Times = QList<double>;

class LyricParserTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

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
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    void parse_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<Times>("times");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("hundredths") << "[00:12.34]Hello" << Times{12.34} << QStringList{QStringLiteral("Hello")};
        QTest::newRow("milliseconds") << "[00:12.345]Hello" << Times{12.345} << QStringList{QStringLiteral("Hello")};
        QTest::newRow("no fraction") << "[00:12]Hello" << Times{12.0} << QStringList{QStringLiteral("Hello")};
        QTest::newRow("one-digit fraction is tenths") << "[00:12.3]Hello\n[01:37.0]again" << Times{12.3, 97.0}
                                                      << QStringList{QStringLiteral("Hello"), QStringLiteral("again")};
        QTest::newRow("four-digit fraction") << "[00:12.3456]Hello" << Times{} << QStringList{};
        QTest::newRow("one-digit minutes") << "[1:02.00]Hello\n[3:05.20]on" << Times{62.0, 185.2}
                                           << QStringList{QStringLiteral("Hello"), QStringLiteral("on")};
        QTest::newRow("three-digit minutes") << "[99:59.99]a\n[105:00.00]b\n[999:59.999]c" << Times{5999.99, 6300.0, 59999.999}
                                             << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("four-digit minutes, one-digit seconds") << "[1000:00.00]a\n[00:5.00]b" << Times{} << QStringList{};
        QTest::newRow("blanks before the bracket")
            << QString::fromUtf8("[00:32.71 ]a\n[00:33.5\t]b\n[00:34  ]c\n[00:35.00\u3000]d") << Times{32.71, 33.5, 34.0, 35.0}
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        QTest::newRow("blanks before the bracket, in a run") << "[00:01.00 ][00:02 ] x" << Times{1.0, 2.0}
                                                             << QStringList{QStringLiteral("x"), QStringLiteral("x")};
        QTest::newRow("blanks elsewhere in the tag") << "[ 00:01.00]a\n[00 :02.00]b\n[00:03 .00]c\n[00:04. 5]d"
                                                     << Times{} << QStringList{};
        QTest::newRow("tag lines skipped, the offset applied")
            << "[ar:Someone]\n[ti:Title]\n[offset:+500]\n[00:01.00]a" << Times{0.5} << QStringList{QStringLiteral("a")};
        QTest::newRow("tag after leading words")
            << "Intro [00:03.00] go" << Times{3.0} << QStringList{QStringLiteral("go")};
        QTest::newRow("tag line swallows time") << "[ar:X][00:01.00]text" << Times{} << QStringList{};
        QTest::newRow("empty words") << "[00:07.50]" << Times{7.5} << QStringList{QStringLiteral("")};
        QTest::newRow("blanks trimmed")
            << "  [00:01.00]  spaced  " << Times{1.0} << QStringList{QStringLiteral("spaced")};
        QTest::newRow("ideographic space and tab trimmed")
            << QString::fromUtf8("\t\u3000[00:01.00]\u3000词\t") << Times{1.0} << QStringList{QString::fromUtf8("词")};
        QTest::newRow("full-width digits count as zero")
            << QString::fromUtf8("[０１:０２.３４]x") << Times{0.0} << QStringList{QStringLiteral("x")};
        QTest::newRow("no range check") << "[00:75.00]a\n[99:59.99]b" << Times{75.0, 5999.99}
                                        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("sorted, equal times keep file order")
            << "[00:02.00]b\n[00:01.00]a\n[00:02.00]c" << Times{1.0, 2.0, 2.0}
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("CR LF line ends") << "[00:01.00]a\r\n[00:02.00]b\r\n" << Times{1.0, 2.0}
                                         << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("CR only and other separators")
            << QString::fromUtf8("[00:01.00]a\r[00:02.00]b\u2028[00:03.00]c\u0085[00:04.00]d\f[00:05.00]e")
            << Times{1.0, 2.0, 3.0, 4.0, 5.0}
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};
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
        QTest::newRow("repeated tags without words") << "[00:01.00][00:02.00]" << Times{1.0, 2.0}
                                                     << QStringList{QString(), QString()};
        QTest::newRow("after leading words") << "Intro [00:03.00][00:04.00] go" << Times{3.0, 4.0}
                                             << QStringList{QStringLiteral("go"), QStringLiteral("go")};
        QTest::newRow("a tag after words starts its own line") << "[00:10]a [00:20]b" << Times{10.0, 20.0}
                                                                << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("full-width digits in the second tag") << QString::fromUtf8("[00:01.00][０１:０２]x")
                                                             << Times{0.0, 1.0}
                                                             << QStringList{QStringLiteral("x"), QStringLiteral("x")};
        QTest::newRow("brackets later in the words stay") << "[00:10]a [b] c" << Times{10.0}
                                                          << QStringList{QStringLiteral("a [b] c")};
        QTest::newRow("a bracket that is no time tag stays")
            << "[00:10][0:2]x\n[00:11][00:20.]y\n[00:12][00:20.1234]z" << Times{10.0, 11.0, 12.0}
            << QStringList{QStringLiteral("[0:2]x"), QStringLiteral("[00:20.]y"), QStringLiteral("[00:20.1234]z")};
        QTest::newRow("shorter forms in a run") << "[00:10][0:20]x\n[00:11][00:20.5]y" << Times{10.0, 11.0, 20.0, 20.5}
                                                << QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x"),
                                                               QStringLiteral("y")};

        // Word stamps of enhanced LRC: the line shows its words.
        QTest::newRow("word stamps") << "[00:01.00]<00:01.00>Some <00:01.50>lyrics <00:02.00>here <00:02.40>"
                                     << Times{1.0} << QStringList{QStringLiteral("Some lyrics here")};
        QTest::newRow("word stamps between characters")
            << QString::fromUtf8("[00:01.00]<00:01.00>床<00:01.3>前 <1:01.500 >明<105:02>月") << Times{1.0}
            << QStringList{QString::fromUtf8("床前 明月")};
        QTest::newRow("word stamps alone leave an empty line") << "[00:05.00]<00:05.00> <00:06.00>" << Times{5.0}
                                                               << QStringList{QString()};
        QTest::newRow("word stamps with repeated tags") << "[00:01.00][00:09.00]<00:01.00>la <00:01.20>la"
                                                        << Times{1.0, 9.0}
                                                        << QStringList{QStringLiteral("la la"), QStringLiteral("la la")};
        QTest::newRow("angle brackets that are no stamps stay")
            << "[00:01.00]a <3 b\n[00:02.00]<00:1.00>c<0:00.0000>\n[00:03.00]<00:01.00" << Times{1.0, 2.0, 3.0}
            << QStringList{QStringLiteral("a <3 b"), QStringLiteral("<00:1.00>c<0:00.0000>"), QStringLiteral("<00:01.00")};

        // [offset:N] in milliseconds: sooner for a positive N, later for a negative one.
        const QString lyrics = QStringLiteral("[00:00.20]a\n[00:01.00]b\n[00:04.50]c\n");
        const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("positive offset, none before 0") << QStringLiteral("[offset:+500]\n") + lyrics << Times{0.0, 0.5, 4.0} << abc;
        QTest::newRow("offset without a sign") << QStringLiteral("[offset:500]\n") + lyrics << Times{0.0, 0.5, 4.0} << abc;
        QTest::newRow("negative offset") << QStringLiteral("[offset:-3000]\n") + lyrics << Times{3.2, 4.0, 7.5} << abc;
        QTest::newRow("offset at the end of the file") << lyrics + QStringLiteral("[offset:-10000]") << Times{10.2, 11.0, 14.5} << abc;
        QTest::newRow("offset with blanks") << QStringLiteral("[offset: +1000 ]\n") + lyrics << Times{0.0, 0.0, 3.5} << abc;
        QTest::newRow("the last offset holds") << QStringLiteral("[offset:+500]\n") + lyrics + QStringLiteral("[offset:-500]") << Times{0.7, 1.5, 5.0}
                                               << abc;
        QTest::newRow("an offset that is no number shifts nothing")
            << QStringLiteral("[offset:+5x]\n[offset:]\n[offset:99999999999]\n[offset:0.5]\n") + lyrics << Times{0.2, 1.0, 4.5}
            << abc;
        QTest::newRow("offset keeps the order of equal times")
            << "[offset:+2000]\n[00:01.00]a\n[00:00.50]b\n[00:03.00]c\n[00:01.00]d" << Times{0.0, 0.0, 0.0, 1.0}
            << QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("c")};
        QTest::newRow("a tag line before repeated tags") << "[ar:X][00:01.00][00:02.00]text" << Times{}
                                                         << QStringList{};
    }
    void parse()
    {
        QFETCH(QString, content);
        QFETCH(Times, times);
        QFETCH(QStringList, texts);
        const QList<LyricLine> lines = LyricParser::parse(content);
        QCOMPARE(lines.size(), times.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].timestamp, times[i]);
            QCOMPARE(lines[i].text, texts[i]);
        }
    }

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

        const Times lines{1.0, 2.0, 2.0, 5.0};
        QTest::newRow("empty list") << Times{} << 3.0 << qsizetype(-1);
        QTest::newRow("before the first line") << lines << 0.5 << qsizetype(-1);
        QTest::newRow("exactly on a line") << lines << 1.0 << qsizetype(0);
        QTest::newRow("equal times give the later") << lines << 2.0 << qsizetype(2);
        QTest::newRow("between lines") << lines << 4.99 << qsizetype(2);
        QTest::newRow("after the last line") << lines << 500.0 << qsizetype(3);
        QTest::newRow("NaN time") << lines << std::numeric_limits<double>::quiet_NaN() << qsizetype(-1);
    }
    void currentLineIndex()
    {
        QFETCH(Times, times);
        QFETCH(double, time);
        QFETCH(qsizetype, expected);
        QCOMPARE(LyricParser::currentLineIndex(linesAt(times), time).value_or(-1), expected);
    }

    void findLyricFile_data()
    {
        QTest::addColumn<QString>("songPath");    // "@" stands for a temporary folder
        QTest::addColumn<QString>("existing");    // what is made at the candidate: "file", "folder" or ""
        QTest::addColumn<QString>("candidate");

        QTest::newRow("absolute, last extension only") << "@/y/Track.01.flac" << "file" << "@/y/Track.01.lrc";
        QTest::newRow("relative inside documents") << "Music/a.mp3" << "file" << "%/Music/a.lrc";
        QTest::newRow("name without extension") << "@/y/Track" << "file" << "@/y/Track.lrc";
        QTest::newRow("a folder counts as found") << "@/z/b.ogg" << "folder" << "@/z/b.lrc";
        QTest::newRow("nothing there") << "@/w/c.mp3" << "" << "@/w/c.lrc";
        QTest::newRow("no other letter case") << "@/v/d.mp3" << "upper" << "@/v/d.lrc";
    }
    void findLyricFile()
    {
        QFETCH(QString, songPath);
        QFETCH(QString, existing);
        QFETCH(QString, candidate);
        const QString root = m_env->root() + QStringLiteral("/songs");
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
        if (existing == QLatin1String("file") || existing == QLatin1String("folder"))
            QCOMPARE(found.value_or(QString()), candidatePath);
        else
            QVERIFY(!found.has_value());
    }

    void loadLyrics_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "folder" or "fifo": the path is one
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QString>("message"); // the console line before the path; empty for none

        const QString unreadable = QStringLiteral("无法读取歌词文件: ");
        QTest::newRow("UTF-8 text") << QByteArray("[ti:T]\n[00:01.00]a\n[00:02.00]b\n") << 2 << QString();
        QTest::newRow("not UTF-8") << QByteArray("[00:01.00]\xff\xfe bad") << 0 << unreadable;
        QTest::newRow("a folder") << QByteArray("folder") << 0 << unreadable;
        // Opening a FIFO would block until something writes to it.
        QTest::newRow("a FIFO") << QByteArray("fifo") << 0 << unreadable;

        // Valid lines of 12 bytes up to the limit; blanks fill the rest.
        const QByteArray line = "[00:01.00]a\n";
        const qsizetype lines = LyricParser::maximumFileBytes / line.size();
        QByteArray atLimit = line.repeated(lines);
        atLimit.append(QByteArray(LyricParser::maximumFileBytes - atLimit.size(), ' '));
        QTest::newRow("at the size limit") << atLimit << int(lines) << QString();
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
        QCOMPARE(printed, message.isEmpty() ? QStringList() : QStringList{message + path});
    }
};

QTEST_GUILESS_MAIN(LyricParserTest)
#include "tst_lyricparser.moc"
