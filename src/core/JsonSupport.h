#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <compare>

#include <optional>

// The JSON conventions of every document the app keeps: compact output, dates as seconds since
// 2001-01-01 00:00:00 UTC, UUIDs as upper-case hyphenated text, absent optionals left out, and
// strict decoding (a missing required key or a value of the wrong type fails the whole document).
// A point in time as the documents store it: seconds since 2001-01-01 00:00:00 UTC. Kept as the
// number itself, so a document's dates read and write back unchanged (a QDateTime would round them
// to the millisecond and cannot hold every value a document may carry).
struct DocumentDate
{
    double seconds = 0;

    static DocumentDate now();
    static DocumentDate fromDateTime(const QDateTime &date);
    // The nearest millisecond, held within QDateTime's range.
    QDateTime toDateTime() const;

    friend auto operator<=>(const DocumentDate &, const DocumentDate &) = default;
};

namespace JsonSupport {

double secondsSinceReferenceDate(const QDateTime &date);
// The nearest millisecond, held within QDateTime's range.
QDateTime dateFromReferenceSeconds(double seconds);

// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
QString uuidText(const QUuid &uuid);
// Accepts the 36-character hyphenated form in either case; nothing else.
std::optional<QUuid> parseUuid(const QString &text);

QByteArray compact(const QJsonObject &object);
QByteArray compact(const QJsonArray &array);

// Checks that a number can be encoded (JSON has no NaN or infinity); fills *error when not.
bool encodableNumber(double value, QString *error);

} // namespace JsonSupport

// Reads the fields of one decoded object, remembering the first failure. Every getter returns a
// harmless value after a failure, so a decoder reads all its fields and then checks ok().
class JsonObjectReader
{
public:
    explicit JsonObjectReader(const QJsonObject &object, const QString &context = {});

    QString requiredString(const QString &key);
    double requiredDouble(const QString &key);
    // Exact across the 64-bit range; a fraction or a value outside it is a failure.
    qint64 requiredInteger(const QString &key);
    bool requiredBool(const QString &key);
    DocumentDate requiredDate(const QString &key);
    QUuid requiredUuid(const QString &key);
    QStringList requiredStringArray(const QString &key);
    QJsonArray requiredArray(const QString &key);
    QJsonObject requiredObject(const QString &key);
    // Absent key or JSON null reads as absent; any other type is a failure.
    std::optional<QString> optionalString(const QString &key);
    std::optional<double> optionalDouble(const QString &key);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // The decoded value when every read succeeded; otherwise nothing, with *error filled.
    template <typename Value>
    std::optional<Value> finish(Value value, QString *error) const
    {
        if (ok())
            return value;
        if (error)
            *error = m_error;
        return std::nullopt;
    }
    void fail(const QString &message);

private:
    using TypeCheck = bool (QJsonValue::*)() const;

    std::optional<QJsonValue> required(const QString &key);
    // The value when it is present and of the type; a missing key fails only when required, a
    // value of another type always fails.
    std::optional<QJsonValue> typed(const QString &key, TypeCheck isType, const char *expected, bool isRequired);

    QJsonObject m_object;
    QString m_context;
    QString m_error;
};

// Reading and writing whole document files.
namespace JsonDocumentFile {

enum class ReadStatus { Missing, Failed, Ok };

struct ReadResult
{
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    QString error;
};

// Far above any document the app writes (a library of a hundred thousand songs is some 30 MB),
// yet small enough that a stray huge file is refused before it is read.
constexpr qint64 maxDocumentBytes = 256 * 1024 * 1024;

// The whole document, read only from a regular file (RegularFile): a FIFO, a folder or a device in
// its place fails at once, as does a file above maxDocumentBytes. A missing file is Missing.
ReadResult read(const QString &path);

// Parses bytes as one JSON object or array; fills *error on failure.
std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *error);
std::optional<QJsonArray> parseArray(const QByteArray &bytes, QString *error);

// Opens the file for writing and writes bytes in full, unbuffered, so that a short write (a full
// disk) shows here rather than being lost in a buffer flush. Fills *error on failure; dropping
// what was written is the caller's business.
bool writeUnbuffered(QFileDevice &file, const QByteArray &bytes, QString *error);

// Where a save writes before its file takes the document's place.
enum class TemporaryFile {
    // A file without a name in the document's folder, named only for the rename, as QSaveFile
    // does: a save killed while it writes leaves nothing. Where the file system has no such files,
    // a named one.
    unnamed,
    // A file under its temporary name from the start, as where the file system has no unnamed
    // files.
    named,
};

// Writes through a temporary file and a rename, so a failed or interrupted write leaves the
// previous document whole: the document is replaced only once every byte is written and flushed
// to the disk, and keeps its permissions. A link at the path is written through, as QSaveFile
// did. The temporary file is named ".<name>.quavermill-save-" and six letters or digits, the
// document's name cut short where the whole would pass 255 bytes. Fills *error on failure.
bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error,
                     TemporaryFile temporary = TemporaryFile::unnamed);

// Removes what a writeAtomically killed while its temporary file had a name left beside the
// document: that file, or that of the document's "<name>.bad" copy. Only regular files of exactly
// that form go; no name a user would choose has it. Run it while no write of the document is
// under way.
void removeInterruptedWrites(const QString &path);

// The name a document that could not be used is kept under: "<name>.bad".
QString unreadableCopyPath(const QString &path);

// Keeps a document that could not be read or decoded as "<name>.bad", so that the next save
// cannot destroy what the user had. The bytes that were read are written there whole (an older
// copy is replaced only once the new one is complete); a document that could not be read at all
// is moved there. Answers false, with *error filled, when the document is still in its place.
bool keepUnreadableCopy(const QString &path, const std::optional<QByteArray> &bytes, QString *error);

// Before a document is replaced or removed without being read: whatever lies at its path and
// cannot be read as a document (a FIFO, a link to a device, a folder, a file without read
// permission or above maxDocumentBytes) is moved to "<name>.bad" rather than destroyed. Answers
// true when the path is free or holds a readable file; false, with *error filled, when what
// cannot be read is still in its place.
bool setAsideIfUnreadable(const QString &path, QString *error);

} // namespace JsonDocumentFile
