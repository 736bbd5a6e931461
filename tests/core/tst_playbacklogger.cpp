#include "CoreTestSupport.h"
#include "PlaybackLogger.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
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
        limit[100] = '\n';
        QTest::newRow("exactly 102,399 bytes") << limit << QString::fromLatin1(limit);
        QTest::newRow("invalid UTF-8") << QByteArray("ok\n\xff\xfe broken\n") << QStringLiteral("Unable to read log file");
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
        const QByteArray first(60000, 'a');
        const QByteArray second(60000, 'b');
        writeLog(first + "\r\n" + second + "\x0b" + "c" + "\xc2\x85" + "d" + "\xe2\x80\xa8" + "e");
        const QString expected = QString::fromLatin1(first) + QStringLiteral("\n\n") + QString::fromLatin1(second)
                                 + QStringLiteral("\nc\nd\ne");
        QCOMPARE(m_logger->getLogContent(1000), expected);
    }

    void longLineAcrossChunksIsShownWhole()
    {
        const QByteArray longLine(3 * PlaybackLogger::chunkSize + 17, 'L');
        writeLog(numberedLines(9000) + longLine + "\nlast");
        QCOMPARE(m_logger->getLogContent(2), header(2) + QString::fromLatin1(longLine) + QStringLiteral("\nlast"));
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
        QCOMPARE(answer, header(2) + QStringLiteral("line 10000\nsong ") + QString::fromUtf8(character)
                             + QString::fromLatin1(tail.mid(character.size() - bytesBeforeTheCut)));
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
