#include "FifoFixture.h"
#include "RegularFile.h"
#include "TestEnvironment.h"
#include "UnprivilegedScope.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using RegularFile::Status;

// Every reader of the app opens its files through RegularFile: these cases are what a user's
// folders can hold in place of a document.
class RegularFileTest : public QObject
{
    Q_OBJECT

private:
    // The process's address space now, in bytes (the first field of /proc/self/statm, in pages).
    static rlim_t usedAddressSpace()
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        return rlim_t(statm.readLine().split(' ').value(0).toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
    }

    QString place(const QString &kind)
    {
        const QString path = m_env->root() + QLatin1Char('/') + kind;
        if (kind == QLatin1String("regular")) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("four") != 4)
                return {};
        } else if (kind == QLatin1String("folder")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("pipe")) {
            // Whoever opens it for reading would wait for a writer; the fixture lets such a reader go
            // after a while, so a fault fails the test instead of hanging it.
            m_fifo = std::make_unique<FifoFixture>(path);
        } else if (kind == QLatin1String("link to pipe")) {
            m_fifo = std::make_unique<FifoFixture>(m_env->root() + QStringLiteral("/target-pipe"));
            QFile::link(m_fifo->path(), path);
        } else if (kind == QLatin1String("link to regular")) {
            QFile::link(place(QStringLiteral("regular")), path);
        } else if (kind == QLatin1String("device")) {
            return QStringLiteral("/dev/zero");
        }
        return path;
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FifoFixture> m_fifo;

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_fifo.reset(); }

    void readsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("regular file") << "regular" << Status::ok << QByteArray("four");
        QTest::addRow("link to a regular file") << "link to regular" << Status::ok << QByteArray("four");
        QTest::addRow("missing") << "missing" << Status::missing << QByteArray();
        QTest::addRow("pipe") << "pipe" << Status::notRegular << QByteArray();
        QTest::addRow("link to a pipe") << "link to pipe" << Status::notRegular << QByteArray();
        QTest::addRow("folder") << "folder" << Status::notRegular << QByteArray();
        QTest::addRow("device") << "device" << Status::notRegular << QByteArray();
    }
    void readsOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(Status, status);
        QFETCH(QByteArray, bytes);
        const QString path = place(kind);
        QVERIFY(!path.isEmpty());
        QVERIFY(!m_fifo || m_fifo->isValid());

        const RegularFile::Contents contents = RegularFile::read(path, 1024);
        QCOMPARE(contents.status, status);
        QCOMPARE(contents.bytes, bytes);
        QCOMPARE(contents.error.isEmpty(), status == Status::ok);
        if (status != Status::ok)
            QVERIFY2(contents.error.contains(path), qPrintable(contents.error));
        // Refused without ever waiting for a writer.
        QVERIFY(!m_fifo || !m_fifo->releasedAReader());

        QFile file;
        QCOMPARE(RegularFile::open(path, file), status);
        QCOMPARE(file.isOpen(), status == Status::ok);
        if (file.isOpen())
            QCOMPARE(file.readAll(), bytes);
    }

    void refusesFilesAboveTheLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<Status>("status");
        QTest::addRow("one byte short") << qint64(3) << Status::tooLarge;
        QTest::addRow("exactly the limit") << qint64(4) << Status::ok;
        QTest::addRow("empty limit") << qint64(0) << Status::tooLarge;
    }
    void refusesFilesAboveTheLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(Status, status);
        const RegularFile::Contents contents = RegularFile::read(place(QStringLiteral("regular")), limit);
        QCOMPARE(contents.status, status);
        QCOMPARE(contents.bytes.isEmpty(), status != Status::ok);
    }

    // A small document read under the app's own limit takes memory by its size: under an address
    // space that leaves far less than the limit, it still reads. (In a child, which the lowered
    // limit binds alone.)
    void readsBySizeNotByTheLimit()
    {
        const QString path = place(QStringLiteral("regular"));
        constexpr qint64 documentLimit = 256 * 1024 * 1024;
        constexpr rlim_t headroom = 64 * 1024 * 1024;
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int code = 3;
            try {
                const rlimit limit{usedAddressSpace() + headroom, RLIM_INFINITY};
                if (limit.rlim_cur > headroom && ::setrlimit(RLIMIT_AS, &limit) == 0) {
                    const RegularFile::Contents contents = RegularFile::read(path, documentLimit);
                    code = contents.ok() && contents.bytes == "four" ? 0 : 1;
                }
            } catch (...) {
                code = 2; // the allocation failed
            }
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), "the reader died");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void tellsAnUnreadableFile()
    {
        const QString path = place(QStringLiteral("regular"));
        UnprivilegedScope unprivileged(m_env->root());
        QVERIFY2(unprivileged.problem().isEmpty(), qPrintable(unprivileged.problem()));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        const RegularFile::Contents contents = RegularFile::read(path, 1024);
        QCOMPARE(contents.status, Status::unreadable);
        QVERIFY(contents.bytes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RegularFileTest)
#include "tst_regularfile.moc"
