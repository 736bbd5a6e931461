#include "FifoFixture.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

// The FIFO fixture tells the tests of every reader whether the app waited on a FIFO; it must let
// such a reader go, and count nothing else.
class FifoFixtureTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    void countsOnlyAReaderThatWaited_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("released");
        QTest::addRow("nobody opens it") << "nothing" << false;
        QTest::addRow("a reader waits on it") << "reader" << true;
        // A slow app may have rewritten the document by the time the grace ends.
        QTest::addRow("a file replaces it") << "replaced" << false;
    }

    void countsOnlyAReaderThatWaited()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, released);
        const QString path = m_env->root() + QStringLiteral("/document.json");
        FifoFixture fifo(path, 100ms);
        QVERIFY(fifo.isValid());
        std::thread reader;
        bool readerSawTheEnd = false;
        if (meanwhile == QLatin1String("reader")) {
            reader = std::thread([&] {
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY); // waits for a writer
                char byte = 0;
                readerSawTheEnd = fd >= 0 && ::read(fd, &byte, 1) == 0;
                if (fd >= 0)
                    ::close(fd);
            });
        } else if (meanwhile == QLatin1String("replaced")) {
            const QString staged = path + QStringLiteral(".staged");
            QFile file(staged);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[]") == 2);
            file.close();
            QVERIFY(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) == 0);
        }
        if (reader.joinable())
            reader.join();
        else
            QTest::qWait(400); // several of the fixture's looks after the grace
        QCOMPARE(fifo.releasedAReader(), released);
        QCOMPARE(readerSawTheEnd, released);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(FifoFixtureTest)
#include "tst_fifofixture.moc"
