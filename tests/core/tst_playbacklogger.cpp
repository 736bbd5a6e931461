#include "CoreTestSupport.h"
#include "PlaybackLogger.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {
// "line 00001\n" ... : every line 11 bytes.
QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += QByteArray("line ") + QByteArray::number(i).rightJustified(5, '0') + '\n';
    return bytes;
}

QString header(int n)
{
    return QStringLiteral("... (showing last %1 lines) ...\n\n").arg(n);
}
} // namespace

class PlaybackLoggerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<PlaybackLogger> m_logger;

    QString logPath() const { return m_env->dataHome() + QStringLiteral("/Quavermill/Logs/playback.log"); }
    void writeLog(const QByteArray &bytes) { QVERIFY(writeFile(logPath(), bytes)); }
    QByteArray readLog() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_logger = std::make_unique<PlaybackLogger>();
    }
    void init() { QFile::remove(logPath()); }

    void constructionCreatesTheLogsFolder()
    {
        QCOMPARE(m_logger->logFilePath(), logPath());
        QVERIFY(QFileInfo(QFileInfo(logPath()).path()).isDir());
        QCOMPARE(m_logger->getLogContent(1000), QStringLiteral("No logs available"));
    }

    void smallLogIsAnsweredWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("more lines than asked, no header")
            << numberedLines(3) << QStringLiteral("line 00001\nline 00002\nline 00003\n");
        QByteArray limit(PlaybackLogger::wholeFileLimit, 'a');
        for (qsizetype i = 99; i < limit.size(); i += 100)
            limit[i] = '\n';
        QTest::newRow("exactly 102,399 bytes") << limit << QString::fromLatin1(limit);
        // One bad byte does not hide the log: it shows as a replacement mark.
        QTest::newRow("invalid UTF-8") << QByteArray("ok\n\xff\xfe broken\n") << QStringLiteral("ok\n\ufffd\ufffd broken\n");
        // An overlong line keeps its start and a mark; the separators stay as they were.
        const QByteArray longLine(PlaybackLogger::lineCharacterLimit + 1, 'L');
        QTest::newRow("overlong line") << QByteArray("a\r\n" + longLine + "\r\nb")
                                       << QStringLiteral("a\r\n") + QString(PlaybackLogger::lineCharacterLimit, u'L')
                                              + PlaybackLogger::lineCutMark + QStringLiteral("\r\nb");
    }
    void smallLogIsAnsweredWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        writeLog(bytes);
        QCOMPARE(m_logger->getLogContent(2), expected);
    }

    void largeLogShowsItsLastLines()
    {
        // 102,400 bytes (one past the limit): the tail reader answers.
        QByteArray bytes = numberedLines(9309) + QByteArray(1, 'x');
        QCOMPARE(bytes.size(), PlaybackLogger::wholeFileLimit + 1);
        writeLog(bytes);
        QCOMPARE(m_logger->getLogContent(3), header(3) + QStringLiteral("line 09308\nline 09309\nx"));
    }

    void trailingNewlineCountsAsOneLine()
    {
        writeLog(numberedLines(12000));
        // The final empty piece is one of the n lines, so the answer ends with a line feed.
        QCOMPARE(m_logger->getLogContent(3), header(3) + QStringLiteral("line 11999\nline 12000\n"));
        const QString thousand = m_logger->getLogContent(1000);
        QVERIFY(thousand.startsWith(header(1000) + QStringLiteral("line 11002\n")));
        QCOMPARE(thousand.count(QLatin1Char('\n')), 1000 + 1);
    }

    void fewerLinesThanAskedGiveEveryPieceWithoutHeader()
    {
        // Every separator ends a piece; CR LF gives an empty piece between its two halves.
        QByteArray first, second;
        for (int i = 0; i < 20; ++i) {
            first += QByteArray(3000, 'a') + '\n';
            second += QByteArray(3000, 'b') + '\n';
        }
        first += "a";
        second += "b";
        writeLog(first + "\r\n" + second + "\x0b" + "c" + "\xc2\x85" + "d" + "\xe2\x80\xa8" + "e");
        const QString expected = QString::fromLatin1(first) + QStringLiteral("\n\n") + QString::fromLatin1(second)
                                 + QStringLiteral("\nc\nd\ne");
        QCOMPARE(m_logger->getLogContent(1000), expected);
    }

    void longLineAcrossChunksIsShownWhole()
    {
        // Three chunks' worth of bytes, yet within the characters a line shows whole.
        QByteArray longLine;
        for (int i = 0; i < PlaybackLogger::lineCharacterLimit; ++i)
            longLine += "\xe9\x9f\xb3"; // 音
        QVERIFY(longLine.size() > PlaybackLogger::chunkSize);
        writeLog(numberedLines(9000) + longLine + "\nlast");
        QCOMPARE(m_logger->getLogContent(2), header(2) + QString::fromUtf8(longLine) + QStringLiteral("\nlast"));
    }

    // However long the log or one of its lines, a bounded tail of it is read and shown: the
    // viewer never lays out megabytes of text. A line whose start lies beyond what is read shows
    // its end after the mark.
    void hugeLogsShowABoundedTail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedEnd");
        QTest::addColumn<int>("maxLength");

        const QString mark = PlaybackLogger::lineCutMark;
        QByteArray oneLine(30 * 1024 * 1024, 'x');
        oneLine.append("end");
        QTest::addRow("one 30 MB line")
            << oneLine << header(1) + mark + QString(PlaybackLogger::lineCharacterLimit - 3, u'x') + QStringLiteral("end")
            << QStringLiteral("xend") << int(header(1).size() + mark.size() + PlaybackLogger::lineCharacterLimit);

        QByteArray wide;
        for (int i = 0; i < 1100; ++i)
            wide += QByteArray::number(i).rightJustified(4, '0') + QByteArray(20 * 1024 - 5, 'w') + '\n';
        wide += "last";
        // What is read holds the last line, fifty-one whole lines, each cut, and the end of one more.
        const qsizetype wideShown = PlaybackLogger::tailByteLimit / (20 * 1024) + 2;
        QTest::addRow("1,100 lines of 20 KB")
            << wide << header(wideShown) + mark << QStringLiteral("w") + mark + QStringLiteral("\nlast")
            << int(wideShown * (PlaybackLogger::lineCharacterLimit + mark.size() + 1) + 64);

        QTest::addRow("1,000 lines and more") << numberedLines(50000) << header(1000) + QStringLiteral("line 49002\n")
                                              << QStringLiteral("line 50000\n") << 1001 * 11 + 64;
    }
    void hugeLogsShowABoundedTail()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedEnd);
        QFETCH(int, maxLength);
        writeLog(bytes);
        const QString answer = m_logger->getLogContent(1000);
        QVERIFY2(answer.size() <= maxLength, qPrintable(QString::number(answer.size())));
        QVERIFY2(answer.startsWith(expectedStart), qPrintable(answer.left(200)));
        QVERIFY2(answer.endsWith(expectedEnd), qPrintable(answer.right(200)));
    }

    // The viewer's reads run on the logger's worker, after the emptyings asked for before them.
    void readsRunAfterEarlierEmptyings()
    {
        writeLog(numberedLines(20));
        QFuture<QString> before = m_logger->readLogContent(1000);
        m_logger->clearLogs();
        QFuture<QString> after = m_logger->readLogContent(1000);
        QCOMPARE(before.result(), QString::fromLatin1(numberedLines(20)));
        QCOMPARE(after.result(), QString());
    }

    void characterCutByAChunkBoundaryStaysWhole_data()
    {
        QTest::addColumn<QByteArray>("character");
        QTest::addColumn<int>("bytesBeforeTheCut");
        QTest::newRow("3-byte, 1|2") << QByteArray("\xe9\x9f\xb3") << 1; // 音
        QTest::newRow("3-byte, 2|1") << QByteArray("\xe9\x9f\xb3") << 2;
        QTest::newRow("4-byte, 1|3") << QByteArray("\xf0\x9f\x8e\xb5") << 1; // 🎵
        QTest::newRow("4-byte, 3|1") << QByteArray("\xf0\x9f\x8e\xb5") << 3;
    }
    void characterCutByAChunkBoundaryStaysWhole()
    {
        QFETCH(QByteArray, character);
        QFETCH(int, bytesBeforeTheCut);
        // The last chunk starts bytesBeforeTheCut bytes into the character.
        const QByteArray tail = character.mid(bytesBeforeTheCut) + QByteArray(PlaybackLogger::chunkSize - (character.size() - bytesBeforeTheCut), 't');
        QCOMPARE(tail.size(), PlaybackLogger::chunkSize);
        const QByteArray head = numberedLines(10000) + QByteArray("song ") + character.left(bytesBeforeTheCut);
        writeLog(head + tail);
        const QString answer = m_logger->getLogContent(2);
        // The line is longer than a line shows: its start, where the character lies, is kept.
        const QString line = QStringLiteral("song ") + QString::fromUtf8(character)
                             + QString::fromLatin1(tail.mid(character.size() - bytesBeforeTheCut));
        QCOMPARE(answer, header(2) + QStringLiteral("line 10000\n") + line.left(PlaybackLogger::lineCharacterLimit)
                             + PlaybackLogger::lineCutMark);
    }

    void invalidBytesInALargeLogDecodeLossily()
    {
        writeLog(numberedLines(10000) + "bad \xff\xfe byte\n" + "after");
        QCOMPARE(m_logger->getLogContent(2), header(2) + QStringLiteral("bad \ufffd\ufffd byte\nafter"));
        QCOMPARE(m_logger->getLogContent(3), header(3) + QStringLiteral("line 10000\nbad \ufffd\ufffd byte\nafter"));
    }

    void clearLogsEmptiesTheFileLater()
    {
        writeLog(numberedLines(20));
        m_logger->clearLogs();
        QTRY_COMPARE(QFileInfo(logPath()).size(), qint64(0));
        QVERIFY(QFile::exists(logPath()));
        QCOMPARE(m_logger->getLogContent(1000), QString());
        // With no log yet, emptying creates it, empty.
        QVERIFY(QFile::remove(logPath()));
        m_logger->clearLogs();
        QTRY_VERIFY(QFile::exists(logPath()));
        QCOMPARE(QFileInfo(logPath()).size(), qint64(0));
        QCOMPARE(m_logger->getLogContent(1000), QString());
    }

    // Destruction waits for an emptying that is running and drops those that have not started:
    // the log is left whole or empty, never half-written or gone, and nothing empties it later.
    void destroyedLoggerDropsPendingWork()
    {
        const QByteArray original = numberedLines(5000);
        for (int round = 0; round < 20; ++round) {
            auto logger = std::make_unique<PlaybackLogger>();
            writeLog(original);
            logger->clearLogs();
            logger->clearLogs();
            logger.reset();
            const QByteArray left = readLog();
            QVERIFY2(left == original || left.isEmpty(), qPrintable(QString::number(left.size())));
            // Nothing of the gone logger may run now, not even on the shared pool.
            writeLog("after\n");
            QThreadPool::globalInstance()->waitForDone();
            QCOMPARE(readLog(), QByteArray("after\n"));
        }
    }
};

QTEST_GUILESS_MAIN(PlaybackLoggerTest)
#include "tst_playbacklogger.moc"
