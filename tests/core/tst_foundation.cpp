/*
 * Tests the program's groundwork: how numbers and dates are written, UUID text, strict reading of
 * JSON objects, saving a document atomically and cleaning up after interrupted saves, and where
 * user defaults are stored. One TestEnvironment is made in initTestCase and kept for every test;
 * it supplies the documents, data and config folders that Paths and UserDefaults are checked
 * against. Several tests watch a folder with inotify to learn the names of the temporary files a
 * save creates, then plant half-written files under those names as if a save had been killed.
 * Permission checks run inside an UnprivilegedScope and restore each mode before leaving it, so
 * the steps after it can still read.
 */
#include "Console.h"
#include "ConsoleCapture.h"
#include "CoreTestSupport.h"
#include "FifoFixture.h"
#include "JsonSupport.h"
#include "UnprivilegedScope.h"
#include "Paths.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

class FoundationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    void doubleFormat_data()
    {
        // Each row pairs a double with the exact text formatDouble must give: whole numbers keep a
        // ".0", large magnitudes switch to exponent form and NaN prints in lower case.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integral") << 215.0 << "215.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("half") << 12.5 << "12.5";
        QTest::newRow("shortest round trip") << 0.1 << "0.1";
        QTest::newRow("negative") << -3.25 << "-3.25";
        QTest::newRow("exponent form") << 1e20 << "1e+20";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }
    void doubleFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Console::formatDouble(value), text);
    }

    void floatFormatIsShortestForSinglePrecision()
    {
        // 0.7f widened to double is about 0.699999988, so printing the shortest text that rounds
        // back to the float, not to the double, is what gives "0.7".
        QCOMPARE(Console::formatFloat(0.7f), QStringLiteral("0.7"));
        QCOMPARE(Console::formatFloat(1.0f), QStringLiteral("1.0"));
    }

    void datesCountFromTheReferenceDate()
    {
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
        // The reference instant maps to 0, and seconds after it count up one for one.
        QCOMPARE(JsonSupport::secondsSinceReferenceDate(reference), 0.0);
        QCOMPARE(JsonSupport::secondsSinceReferenceDate(reference.addSecs(90)), 90.0);
        const QDateTime unixEpoch = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
        // The Unix epoch lies 978307200 seconds before the reference, so it maps to that negative
        // count.
        QCOMPARE(JsonSupport::secondsSinceReferenceDate(unixEpoch), -978307200.0);
        // Fractional seconds come back as milliseconds: 1.5 is the reference plus 1500 ms.
        QCOMPARE(JsonSupport::dateFromReferenceSeconds(1.5), reference.addMSecs(1500));
    }

    void uuidsAreUpperCaseAndStrict()
    {
        const QUuid uuid = QUuid::createUuid();
        const QString text = JsonSupport::uuidText(uuid);
        // 36 characters is the hyphenated form with no braces.
        QCOMPARE(text.size(), 36);
        QCOMPARE(text, text.toUpper());
        QCOMPARE(JsonSupport::parseUuid(text), std::optional<QUuid>(uuid));
        // Parsing accepts lower case even though uuidText always writes upper case.
        QCOMPARE(JsonSupport::parseUuid(text.toLower()), std::optional<QUuid>(uuid));
        // The braced form and any other 36-character text that is not hex-and-hyphens must be
        // refused.
        QVERIFY(!JsonSupport::parseUuid(QStringLiteral("{") + text + QStringLiteral("}")));
        QVERIFY(!JsonSupport::parseUuid(QStringLiteral("not-a-uuid-at-all-but-36-characters!")));
    }

    void readerFailsOnMissingOrMistypedRequiredKeys()
    {
        const QJsonObject object = QJsonDocument::fromJson(
            R"({"name":"x","count":3,"ratio":"0.5","maybe":null,"list":["a",1]})").object();
        // The optional reads of a null value and of an absent key leave ok() true; only the
        // mistyped required read afterwards turns it false.
        JsonObjectReader reader(object);
        QCOMPARE(reader.requiredString(QStringLiteral("name")), QStringLiteral("x"));
        QCOMPARE(reader.requiredInteger(QStringLiteral("count")), 3);
        QVERIFY(!reader.optionalString(QStringLiteral("maybe")));
        QVERIFY(!reader.optionalString(QStringLiteral("absent")));
        QVERIFY(reader.ok());
        // "ratio" holds the string "0.5", so a required double read must fail rather than convert
        // it.
        reader.requiredDouble(QStringLiteral("ratio"));
        QVERIFY(!reader.ok());

        // A fresh reader for each case, since the first reader is already failed and could not
        // show a further failure.
        JsonObjectReader missing(object);
        missing.requiredString(QStringLiteral("absent"));
        QVERIFY(!missing.ok());

        JsonObjectReader nullRequired(object);
        nullRequired.requiredString(QStringLiteral("maybe"));
        QVERIFY(!nullRequired.ok());

        JsonObjectReader mixedList(object);
        // "list" mixes a string and a number, so the whole array is refused.
        mixedList.requiredStringArray(QStringLiteral("list"));
        QVERIFY(!mixedList.ok());
    }

    void nonFiniteNumbersCannotBeEncoded()
    {
        QString error;
        QVERIFY(JsonSupport::encodableNumber(0.7, &error));
        // Infinity has no JSON form; the call fails and must fill in the error text.
        QVERIFY(!JsonSupport::encodableNumber(std::numeric_limits<double>::infinity(), &error));
        QVERIFY(!error.isEmpty());
    }

    void documentsFolderFollowsXdgDataHome()
    {
        QCOMPARE(Paths::documentsFolder(), m_env->documentsFolder());
        QCOMPARE(Paths::applicationSupportFolder(), m_env->dataHome());
        QCOMPARE(Paths::documentFile(QStringLiteral("AppSettings.json")),
                 m_env->documentsFolder() + QStringLiteral("/AppSettings.json"));
        // An absolute song path is returned as it is; a relative one is resolved against the
        // documents folder.
        QCOMPARE(Paths::resolveSongPath(QStringLiteral("/music/a.mp3")), QStringLiteral("/music/a.mp3"));
        QCOMPARE(Paths::resolveSongPath(QStringLiteral("a.mp3")), m_env->documentsFolder() + QStringLiteral("/a.mp3"));
    }

    // Both ways a save writes: unnamed until the rename, and named from the start, as where the
    // file system has no unnamed files.
    void atomicWriteReplacesWholeOrKeepsOld_data()
    {
        // Every check in the test below runs once per way of creating the temporary file.
        QTest::addColumn<JsonDocumentFile::TemporaryFile>("temporary");
        QTest::addRow("unnamed") << JsonDocumentFile::TemporaryFile::unnamed;
        QTest::addRow("named") << JsonDocumentFile::TemporaryFile::named;
    }
    void atomicWriteReplacesWholeOrKeepsOld()
    {
        QFETCH(JsonDocumentFile::TemporaryFile, temporary);
        const QString path = Paths::documentFile(QStringLiteral("doc.json"));
        QString error;
        // First a successful save, so there is an old document for the failing saves to keep.
        QVERIFY(JsonDocumentFile::writeAtomically(path, "{\"a\":1}", &error, temporary));
        auto read = JsonDocumentFile::read(path);
        QCOMPARE(read.status, JsonDocumentFile::ReadStatus::Ok);
        QCOMPARE(read.bytes, QByteArray("{\"a\":1}"));

        // A folder that cannot be written: the write fails and the old document stays.
        const QString folder = m_env->documentsFolder();
        {
            // Permission bits do not stop a privileged process, so these checks run inside the
            // scope and only if it reports no problem.
            UnprivilegedScope unprivileged(m_env->root());
            QVERIFY2(unprivileged.problem().isEmpty(), qPrintable(unprivileged.problem()));
            // 0500 leaves the folder readable and searchable but not writable, so no temporary
            // file or rename can happen in it.
            QVERIFY(::chmod(folder.toLocal8Bit().constData(), 0500) == 0);
            QVERIFY(!JsonDocumentFile::writeAtomically(path, "{\"a\":2}", &error, temporary));
            QVERIFY(!error.isEmpty());
            ::chmod(folder.toLocal8Bit().constData(), 0700);
            // Nor is a document made read-only replaced.
            QVERIFY(::chmod(path.toLocal8Bit().constData(), 0400) == 0);
            // Cleared so that the next check proves this failure wrote its own error text.
            error.clear();
            QVERIFY(!JsonDocumentFile::writeAtomically(path, "{\"a\":2}", &error, temporary));
            QVERIFY(!error.isEmpty());
            ::chmod(path.toLocal8Bit().constData(), 0600);
        }
        // After both refused saves the first content is still there, byte for byte.
        QCOMPARE(JsonDocumentFile::read(path).bytes, QByteArray("{\"a\":1}"));
        // A parent folder that does not exist makes the save fail too.
        QVERIFY(!JsonDocumentFile::writeAtomically(folder + QStringLiteral("/missing/doc.json"), "{}", &error, temporary));

        // A write that runs out of room: the old document stays, and so does nothing else.
        const auto entries = [&folder] {
            // Hidden and system entries are listed too, so a leftover temporary file whose name
            // starts with a dot would show up.
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        const QStringList before = entries();
        {
            // The seven bytes of {"a":2} exceed the 4 allowed, so the write runs out of room part
            // way.
            FileSizeLimit limit(4);
            error.clear();
            QVERIFY(!JsonDocumentFile::writeAtomically(path, "{\"a\":2}", &error, temporary));
            QVERIFY(!error.isEmpty());
        }
        // The failed save neither touched the document nor left a partial temporary file beside
        // it.
        QCOMPARE(JsonDocumentFile::read(path).bytes, QByteArray("{\"a\":1}"));
        QCOMPARE(entries(), before);

        // The document keeps its permissions, and a link to it stays a link.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        // Saving through a symbolic link must write the target and keep the link, not replace the
        // link with a plain file.
        const QString link = Paths::documentFile(QStringLiteral("linked.json"));
        QVERIFY(QFile::link(path, link));
        QVERIFY(JsonDocumentFile::writeAtomically(link, "{\"a\":3}", &error, temporary));
        QCOMPARE(QFileInfo(link).symLinkTarget(), path);
        QCOMPARE(JsonDocumentFile::read(path).bytes, QByteArray("{\"a\":3}"));
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
        // Only the permission bits are compared; the 0640 set before the save must survive the
        // replacement.
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
        QVERIFY(QFile::remove(link));

        // A file that does not exist reads as Missing, which is kept apart from Failed.
        QCOMPARE(JsonDocumentFile::read(folder + QStringLiteral("/none.json")).status,
                 JsonDocumentFile::ReadStatus::Missing);
    }

    void unreadableDocumentIsKeptAside()
    {
        const QString path = Paths::documentFile(QStringLiteral("broken.json"));
        // A null error pointer is accepted when the caller does not want the text.
        QVERIFY(JsonDocumentFile::writeAtomically(path, "{not json", nullptr));
        QString error;
        QVERIFY(!JsonDocumentFile::parseObject(JsonDocumentFile::read(path).bytes, &error));
        QVERIFY(!error.isEmpty());
        // With the bytes in hand, the copy is written beside the document under the ".bad" suffix.
        QVERIFY(JsonDocumentFile::keepUnreadableCopy(path, JsonDocumentFile::read(path).bytes, &error));
        QCOMPARE(JsonDocumentFile::read(path + QStringLiteral(".bad")).bytes, QByteArray("{not json"));
    }

    // Whole numbers read back exactly across the 64-bit range; fractions and values beyond it fail.
    void integersAreExact_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<qint64>("value");
        // 99999999999999999 lies past 2^53, where a double can no longer hold every whole number,
        // so reading through a double would come back changed.
        QTest::newRow("beyond 2^53") << QByteArray("99999999999999999") << true << qint64(99999999999999999);
        QTest::newRow("largest") << QByteArray("9223372036854775807") << true << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << true << std::numeric_limits<qint64>::min();
        // An exponent that still gives a whole number is accepted: 1e3 reads as 1000.
        QTest::newRow("written with an exponent") << QByteArray("1e3") << true << qint64(1000);
        // One past the largest qint64 and a fraction both fail; their value column is never used.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << false << qint64(0);
        QTest::newRow("fraction") << QByteArray("2.5") << false << qint64(0);
    }
    void integersAreExact()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, whole);
        QFETCH(qint64, value);
        QString error;
        const auto object = JsonDocumentFile::parseObject("{\"n\":" + number + "}", &error);
        QVERIFY2(object, qPrintable(error));
        JsonObjectReader reader(*object);
        const qint64 read = reader.requiredInteger(QStringLiteral("n"));
        QCOMPARE(reader.ok(), whole);
        // The value is checked only when the read should succeed.
        if (whole)
            QCOMPARE(read, value);
    }

    // A document that cannot be read at all is moved aside; when even that fails, it stays where
    // it is and the caller learns why.
    void unreadableDocumentIsMovedAsideOrLeftInPlace()
    {
        const QString path = Paths::documentFile(QStringLiteral("locked.json"));
        QVERIFY(JsonDocumentFile::writeAtomically(path, "{\"mine\":1}", nullptr));
        const QString folder = m_env->documentsFolder();
        QString error;
        {
            UnprivilegedScope unprivileged(m_env->root());
            QVERIFY2(unprivileged.problem().isEmpty(), qPrintable(unprivileged.problem()));
            // Mode 0 makes the document unreadable, so read reports Failed rather than Missing.
            QVERIFY(::chmod(path.toLocal8Bit().constData(), 0) == 0);
            QCOMPARE(JsonDocumentFile::read(path).status, JsonDocumentFile::ReadStatus::Failed);
            QVERIFY(::chmod(folder.toLocal8Bit().constData(), 0500) == 0);
            // With no bytes to copy the document has to be renamed, and a folder without write
            // permission makes that rename fail.
            QVERIFY(!JsonDocumentFile::keepUnreadableCopy(path, std::nullopt, &error));
            // The error text must name the file it could not move.
            QVERIFY2(error.contains(QStringLiteral("locked.json")), qPrintable(error));
            QVERIFY(QFile::exists(path));
            QVERIFY(::chmod(folder.toLocal8Bit().constData(), 0700) == 0);
            // With write access back, the rename succeeds and the document is gone from its place.
            QVERIFY(JsonDocumentFile::keepUnreadableCopy(path, std::nullopt, &error));
            QVERIFY(!QFile::exists(path));
            // The moved file still has mode 0, so it is opened up again for the read after the
            // scope.
            QVERIFY(::chmod((path + QStringLiteral(".bad")).toLocal8Bit().constData(), 0600) == 0);
        }
        QCOMPARE(JsonDocumentFile::read(path + QStringLiteral(".bad")).bytes, QByteArray("{\"mine\":1}"));
    }

    // A write killed between its two steps leaves its temporary file under a name the clean-up
    // knows: the names real writes use, of the document and of its ".bad" copy, are caught as
    // they are made, and a file left under each goes, while every other name stays, the user's
    // copies (which QSaveFile's names looked like) and look-alikes of the app's form among them,
    // as does whatever is not a regular file.
    void leftoversOfInterruptedWritesGo()
    {
        const QString folder = m_env->documentsFolder() + QStringLiteral("/interrupted");
        QVERIFY(QDir().mkpath(folder));
        const QString document = folder + QStringLiteral("/Doc.json");
        // Non-blocking, so the single read below returns at once with whatever creations are
        // queued.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE) >= 0);
        // Five rounds of a save and a ".bad" copy, each creating temporary files the watch
        // records.
        for (int i = 0; i < 5; ++i) {
            const QByteArray bytes = "{\"n\":" + QByteArray::number(i) + "}";
            QVERIFY(JsonDocumentFile::writeAtomically(document, bytes, nullptr));
            QVERIFY(JsonDocumentFile::keepUnreadableCopy(document, bytes, nullptr));
        }
        QStringList temporaryNames;
        alignas(inotify_event) char events[16384];
        const ssize_t length = ::read(watch, events, sizeof events);
        // Each event is a header followed by len bytes of name, so the next one starts that many
        // bytes further on.
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            const QString name = QFile::decodeName(event->name);
            // The final names are skipped; every other created name is a temporary one.
            if (event->len > 0 && name != QLatin1String("Doc.json") && name != QLatin1String("Doc.json.bad"))
                temporaryNames.append(name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        ::close(watch);
        // Names containing ".bad." belong to temporary files of the copies; the rest belong to
        // saves of the document.
        const qsizetype ofCopies = temporaryNames.filter(QStringLiteral(".bad.")).size();
        // At least four of each kind must have been seen; on failure the names seen are printed.
        QVERIFY2(ofCopies >= 4 && temporaryNames.size() - ofCopies >= 4, qPrintable(temporaryNames.join(u' ')));

        // Truncated JSON under each temporary name stands for a save killed before its rename.
        for (const QString &name : temporaryNames)
            QVERIFY(writeFile(folder + QLatin1Char('/') + name, "{\"half\":"));
        // The form the saves use, for look-alikes that must stay.
        const QString form = QStringLiteral(".Doc.json.quavermill-save-");
        // Names the clean-up must leave: user backups, a stem or suffix off from the form by case,
        // length or characters, the form without its leading dot, and the form for a different
        // document.
        const QStringList otherFiles{
            QStringLiteral("Doc.json.bak"), QStringLiteral("Doc.json.backup"), QStringLiteral("Doc.json.before"),
            QStringLiteral("Doc.json.BackUp"), QStringLiteral("Doc.json.orig2"), QStringLiteral("Doc.json.rdiHdc"),
            QStringLiteral("Doc.json.bad.backup"), form + QStringLiteral("rdiHd"), form + QStringLiteral("rdiHdcx"),
            form + QStringLiteral("rdi-Hd"), form + QStringLiteral("rdiHd\u00e9"),
            QStringLiteral("Doc.json.quavermill-save-rdiHdc"), QStringLiteral(".ADoc.json.quavermill-save-rdiHdc"),
            QStringLiteral(".Other.json.quavermill-save-rdiHdc"), QStringLiteral(".Doc.json.bak.quavermill-save-rdiHdc")};
        for (const QString &name : otherFiles)
            QVERIFY(writeFile(folder + QLatin1Char('/') + name, "mine"));
        // Folders, a link and a FIFO under the form's own prefix must stay because they are not
        // regular files.
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + form + QStringLiteral("folder/inside")));
        QVERIFY(QDir().mkdir(folder + QLatin1Char('/') + form + QStringLiteral("Folder")));
        QVERIFY(QFile::link(folder + QStringLiteral("/Doc.json.bak"), folder + QLatin1Char('/') + form + QStringLiteral("linkto")));
        FifoFixture fifo(folder + QLatin1Char('/') + form + QStringLiteral("fifoat"));
        QVERIFY(fifo.isValid());
        // Sorted by name with case: the two folders would tie without it.
        const auto entries = [&folder] {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
        };
        const QStringList before = entries();

        // Only the planted temporary names may go; each other entry, the document included, must
        // survive unchanged.
        JsonDocumentFile::removeInterruptedWrites(document);

        QStringList expected = before;
        for (const QString &name : temporaryNames)
            expected.removeOne(name);
        QCOMPARE(entries(), expected);
        // The document still holds the last of the five saves, i = 4.
        QCOMPARE(JsonDocumentFile::read(document).bytes, QByteArray("{\"n\":4}"));
        // The clean-up must not have opened the FIFO, since opening it would wait for a writer.
        QVERIFY(!fifo.releasedAReader());
    }

    // A document whose name leaves no room for the save's own beside it still saves: the
    // temporary name is cut between characters to fit a directory entry, and the clean-up knows
    // the name it is cut to.
    void longDocumentNamesSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<JsonDocumentFile::TemporaryFile>("temporary");
        // Each name gets a ".json" suffix, five more bytes; the row labels give the total in
        // UTF-8.
        const auto named = [](const QString &stem) { return stem + QStringLiteral(".json"); };
        // 82 characters of three bytes each are 246 bytes, 251 with the suffix.
        const QString cjk = QString(82, QChar(0x58F0)); // 246 bytes
        // 61 four-byte characters are 244 bytes, 249 with the suffix, so any cut must fall between
        // their four-byte sequences.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5").repeated(61); // 244 bytes
        const QList<std::pair<const char *, QString>> names{
            {"231 bytes, the longest that needs no cut", named(QString(226, u'a'))},
            {"232 bytes", named(QString(227, u'a'))},
            {"250 bytes", named(QString(245, u'a'))},
            {"255 bytes", named(QString(250, u'a'))},
            {"CJK, 251 bytes", named(cjk)},
            {"emoji, 249 bytes", named(emoji)},
        };
        for (const auto &[row, name] : names) {
            QTest::addRow("%s, unnamed", row) << name << JsonDocumentFile::TemporaryFile::unnamed;
            QTest::addRow("%s, named", row) << name << JsonDocumentFile::TemporaryFile::named;
        }
    }
    void longDocumentNamesSave()
    {
        QFETCH(QString, name);
        QFETCH(JsonDocumentFile::TemporaryFile, temporary);
        const QString folder = m_env->documentsFolder() + QStringLiteral("/long");
        // Emptied per row, so only this row's files are watched and counted.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString document = folder + QLatin1Char('/') + name;
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE) >= 0);
        QString error;
        // Two saves over one document, so the second also has to replace an existing file.
        QVERIFY2(JsonDocumentFile::writeAtomically(document, "{\"a\":1}", &error, temporary), qPrintable(error));
        QVERIFY2(JsonDocumentFile::writeAtomically(document, "{\"a\":2}", &error, temporary), qPrintable(error));
        QCOMPARE(JsonDocumentFile::read(document).bytes, QByteArray("{\"a\":2}"));

        QList<QByteArray> temporaryNames;
        alignas(inotify_event) char events[16384];
        const ssize_t length = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            const QByteArray created(event->name);
            // The document's own encoded name is skipped; what is left are the temporary names.
            if (event->len > 0 && created != QFile::encodeName(name))
                temporaryNames.append(created);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        ::close(watch);
        // Each of the two saves creates exactly one temporary name.
        QCOMPARE(temporaryNames.size(), 2);
        for (const QByteArray &created : std::as_const(temporaryNames)) {
            // Each temporary name must fit within 255 bytes.
            QVERIFY(created.size() <= 255);
            // Cut between characters: the bytes read back as text unchanged.
            QCOMPARE(QFile::encodeName(QFile::decodeName(created)), created);
            // Half-written files under the cut names test that the clean-up recognises the
            // shortened form.
            QVERIFY(writeFile(folder + QLatin1Char('/') + QFile::decodeName(created), "{\"half\":"));
        }
        JsonDocumentFile::removeInterruptedWrites(document);
        // After the clean-up the folder holds the document alone.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // Dates keep the document's own number; turning one into a QDateTime never overflows.
    void documentDatesKeepTheirNumber()
    {
        // Values far beyond any representable date still order correctly, as the conversion does
        // not overflow.
        QVERIFY(DocumentDate{1e300}.toDateTime() > DocumentDate{0}.toDateTime());
        QVERIFY(DocumentDate{-1e300}.toDateTime() < DocumentDate{0}.toDateTime());
        // A date one second in the past must read below now, and now must not lie a minute or more
        // past it.
        const DocumentDate before = DocumentDate::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-1));
        const DocumentDate now = DocumentDate::now();
        QVERIFY(now > before);
        QVERIFY(now.seconds - before.seconds < 60);
        QCOMPARE(DocumentDate{1.5}.toDateTime(), JsonSupport::dateFromReferenceSeconds(1.5));
    }

    void userDefaultsLiveUnderXdgConfigHome()
    {
        // Writing a key and syncing must create the settings file under the test's config home.
        UserDefaults::setValue(QStringLiteral("AppLanguage"), QStringLiteral("en"));
        UserDefaults::sync();
        QVERIFY(QFile::exists(m_env->configHome() + QStringLiteral("/Quavermill/Quavermill.conf")));
        QCOMPARE(UserDefaults::value(QStringLiteral("AppLanguage")).toString(), QStringLiteral("en"));
        // Clearing the domain removes the key, so later tests start with no saved defaults.
        UserDefaults::clearDomain();
        QVERIFY(!UserDefaults::contains(QStringLiteral("AppLanguage")));
    }

    // A FIFO where the user defaults live would block every read of them: they are kept for this
    // run in a file of their own instead, the FIFO is never opened, and a line says so.
    void userDefaultsStepAroundAFifo()
    {
        // Any regular file from an earlier test is removed so the FIFO can be made at that path.
        const QString path = m_env->configHome() + QStringLiteral("/Quavermill/Quavermill.conf");
        QFile::remove(path);
        FifoFixture fifo(path);
        QVERIFY(fifo.isValid());
        // The capture starts before the first write, so the notice the write prints is caught.
        ConsoleCapture console;
        UserDefaults::setValue(QStringLiteral("AppLanguage"), QStringLiteral("zh-Hans"));
        UserDefaults::sync();
        QCOMPARE(UserDefaults::value(QStringLiteral("AppLanguage")).toString(), QStringLiteral("zh-Hans"));
        // The defaults were moved to another file for this run and still read back.
        QVERIFY(UserDefaults::filePath() != path);
        QVERIFY(console.lines().contains(QStringLiteral("[UserDefaults] The file \"%1\" is not a regular file. "
                                                        "Preferences are kept for this run only.").arg(path)));
        // The FIFO was never opened for reading.
        QVERIFY(!fifo.releasedAReader());
        UserDefaults::clearDomain();
    }

private:
    // Made once for the whole test case; its folders are what Paths and UserDefaults are compared
    // against.
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(FoundationTest)
#include "tst_foundation.moc"
