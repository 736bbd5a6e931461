#include "JsonSupport.h"

#include "RegularFile.h"
#include "UnicodeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}
} // namespace

DocumentDate DocumentDate::now()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 referenceMicros = referenceDate().toMSecsSinceEpoch() * 1000;
    return {double(sinceEpoch - referenceMicros) / 1e6};
}

DocumentDate DocumentDate::fromDateTime(const QDateTime &date)
{
    return {JsonSupport::secondsSinceReferenceDate(date)};
}

QDateTime DocumentDate::toDateTime() const
{
    return JsonSupport::dateFromReferenceSeconds(seconds);
}

namespace JsonSupport {

double secondsSinceReferenceDate(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch()) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Far beyond any real date, yet well inside qint64 milliseconds, so the sum cannot overflow.
    constexpr double limit = 4e18;
    const double millis = std::isnan(seconds) ? 0.0 : std::clamp(seconds * 1000.0, -limit, limit);
    return QDateTime::fromMSecsSinceEpoch(referenceDate().toMSecsSinceEpoch() + std::llround(millis),
                                          QTimeZone::utc());
}

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

bool encodableNumber(double value, QString *error)
{
    if (std::isfinite(value))
        return true;
    if (error)
        *error = QStringLiteral("Unable to encode %1 directly in JSON.").arg(value);
    return false;
}

} // namespace JsonSupport

JsonObjectReader::JsonObjectReader(const QJsonObject &object, const QString &context)
    : m_object(object), m_context(context)
{
}

void JsonObjectReader::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = m_context.isEmpty() ? message : m_context + QStringLiteral(": ") + message;
}

std::optional<QJsonValue> JsonObjectReader::required(const QString &key)
{
    if (!ok())
        return std::nullopt;
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it->isNull()) {
        fail(QStringLiteral("The data couldn't be read because the key \"%1\" is missing.").arg(key));
        return std::nullopt;
    }
    return *it;
}

static QString wrongType(const QString &key, const char *expected)
{
    return QStringLiteral("The data couldn't be read because \"%1\" is not %2.").arg(key, QLatin1String(expected));
}

std::optional<QJsonValue> JsonObjectReader::typed(const QString &key, TypeCheck isType, const char *expected,
                                                  bool isRequired)
{
    std::optional<QJsonValue> value;
    if (isRequired) {
        value = required(key);
    } else if (const auto it = m_object.constFind(key); ok() && it != m_object.constEnd() && !it->isNull()) {
        value = *it;
    }
    if (value && !(*value.*isType)()) {
        fail(wrongType(key, expected));
        return std::nullopt;
    }
    return value;
}

QString JsonObjectReader::requiredString(const QString &key)
{
    const auto value = typed(key, &QJsonValue::isString, "a string", true);
    return value ? value->toString() : QString();
}

double JsonObjectReader::requiredDouble(const QString &key)
{
    const auto value = typed(key, &QJsonValue::isDouble, "a number", true);
    return value ? value->toDouble() : 0;
}

qint64 JsonObjectReader::requiredInteger(const QString &key)
{
    const auto value = typed(key, &QJsonValue::isDouble, "a number", true);
    if (!value)
        return 0;
    // The parser keeps integers exactly; toInteger answers its fallback for a fraction or a value
    // outside qint64, so two different fallbacks tell such a value apart from a real one.
    const qint64 number = value->toInteger(0);
    if (number != value->toInteger(1)) {
        fail(wrongType(key, "a whole number"));
        return 0;
    }
    return number;
}

bool JsonObjectReader::requiredBool(const QString &key)
{
    const auto value = typed(key, &QJsonValue::isBool, "a boolean", true);
    return value && value->toBool();
}

DocumentDate JsonObjectReader::requiredDate(const QString &key)
{
    const double seconds = requiredDouble(key);
    if (!ok())
        return {};
    return {seconds};
}

QUuid JsonObjectReader::requiredUuid(const QString &key)
{
    const QString text = requiredString(key);
    if (!ok())
        return {};
    const auto uuid = JsonSupport::parseUuid(text);
    if (!uuid) {
        fail(QStringLiteral("The data couldn't be read because \"%1\" is not a valid UUID.").arg(key));
        return {};
    }
    return *uuid;
}

QStringList JsonObjectReader::requiredStringArray(const QString &key)
{
    const QJsonArray array = requiredArray(key);
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue &item : array) {
        if (!item.isString()) {
            fail(wrongType(key, "an array of strings"));
            return {};
        }
        list.append(item.toString());
    }
    return list;
}

QJsonArray JsonObjectReader::requiredArray(const QString &key)
{
    const auto value = typed(key, &QJsonValue::isArray, "an array", true);
    return value ? value->toArray() : QJsonArray();
}

QJsonObject JsonObjectReader::requiredObject(const QString &key)
{
    const auto value = typed(key, &QJsonValue::isObject, "an object", true);
    return value ? value->toObject() : QJsonObject();
}

std::optional<QString> JsonObjectReader::optionalString(const QString &key)
{
    const auto value = typed(key, &QJsonValue::isString, "a string", false);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

std::optional<double> JsonObjectReader::optionalDouble(const QString &key)
{
    const auto value = typed(key, &QJsonValue::isDouble, "a number", false);
    return value ? std::optional<double>(value->toDouble()) : std::nullopt;
}

namespace JsonDocumentFile {

ReadResult read(const QString &path)
{
    ReadResult result;
    const RegularFile::Contents contents = RegularFile::read(path, maxDocumentBytes);
    switch (contents.status) {
    case RegularFile::Status::ok:
        result.status = ReadStatus::Ok;
        result.bytes = contents.bytes;
        break;
    case RegularFile::Status::missing:
        result.status = ReadStatus::Missing;
        break;
    default:
        result.status = ReadStatus::Failed;
        result.error = contents.error;
        break;
    }
    return result;
}

static std::optional<QJsonDocument> parse(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("The data couldn't be read because it isn't in the correct format (%1 at offset %2).")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    return document;
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *error)
{
    const auto document = parse(bytes, error);
    if (!document)
        return std::nullopt;
    if (!document->isObject()) {
        if (error)
            *error = QStringLiteral("The data couldn't be read because it isn't a JSON object.");
        return std::nullopt;
    }
    return document->object();
}

std::optional<QJsonArray> parseArray(const QByteArray &bytes, QString *error)
{
    const auto document = parse(bytes, error);
    if (!document)
        return std::nullopt;
    if (!document->isArray()) {
        if (error)
            *error = QStringLiteral("The data couldn't be read because it isn't a JSON array.");
        return std::nullopt;
    }
    return document->array();
}

// Writes bytes in full to a file open for writing, unbuffered; fills *error when they do not all
// go.
static bool writeInFull(QFileDevice &file, const QByteArray &bytes, QString *error)
{
    if (file.write(bytes) == bytes.size())
        return true;
    if (error) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : QString();
        *error = QStringLiteral("The file \"%1\" could not be written completely.")
                     .arg(QFileInfo(file.fileName()).fileName());
        if (!reason.isEmpty())
            *error += QLatin1Char(' ') + reason;
    }
    return false;
}

bool writeUnbuffered(QFileDevice &file, const QByteArray &bytes, QString *error)
{
    // A buffered QSaveFile can commit a truncated file and still report success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return writeInFull(file, bytes, error);
}

// The name under which a save's file takes the document's place, beside it:
// ".<name>.quavermill-save-" and six random letters or digits. Not QSaveFile's "<name>.XXXXXX",
// on purpose: that cannot be told from a user's "<name>.backup", so a killed save's file could not
// be removed without risking the user's. A name of the app's own can. The document's name is cut
// between characters where the whole would not fit a directory entry.
static constexpr qsizetype temporarySuffixLength = 6;

static QString temporaryPrefix(const QString &documentName)
{
    const QString before = QStringLiteral(".");
    const QString after = QStringLiteral(".quavermill-save-");
    const qsizetype room = UnicodeText::maxFileNameBytes - temporarySuffixLength
        - QFile::encodeName(before + after).size();
    return before + UnicodeText::leftWithinEncodedBytes(documentName, room) + after;
}

static bool isTemporarySuffixCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

static QString temporarySuffix()
{
    static constexpr char16_t characters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int count = int(std::size(characters)) - 1;
    QString suffix(temporarySuffixLength, Qt::Uninitialized);
    for (QChar &c : suffix)
        c = QChar(characters[QRandomGenerator::global()->bounded(count)]);
    return suffix;
}

static QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file a save at path replaces: QSaveFile wrote through links to the file they name, so
// that a document kept elsewhere and linked in stays linked.
static QString writeTarget(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 128 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

// Gives `make` fresh temporary names beside the document until one is not taken; answers the
// name it took, or nothing with errno set.
template <typename Make>
static std::optional<QByteArray> underFreshTemporaryName(const QFileInfo &target, Make make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            QFile::encodeName(target.dir().filePath(temporaryPrefix(target.fileName()) + temporarySuffix()));
        if (make(name.constData()))
            return name;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// A file in the folder without a name, as QSaveFile makes where it can: a save killed before the
// rename leaves nothing behind. -1 with errno set on failure; none where the file system or the
// kernel has no such files, or /proc, through which it is named later, is not there.
static std::optional<int> openUnnamed(const QFileInfo &target, mode_t mode)
{
    static const bool procfs = ::access("/proc/self/fd", F_OK) == 0;
    if (!procfs)
        return std::nullopt;
    const int descriptor = ::open(QFile::encodeName(target.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                                  mode);
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
        return std::nullopt;
    return descriptor;
}

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error, TemporaryFile temporary)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No documents folder is available."));
    const QFileInfo target(writeTarget(path));
    const QByteArray targetPath = QFile::encodeName(target.filePath());
    // As with QSaveFile: a folder or a document made read-only is not replaced, and a document
    // that is there keeps its permissions (until they are set, nobody else may read the new one).
    struct stat existing {};
    const bool replacing = ::stat(targetPath.constData(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return fail(QStringLiteral("\"%1\" is a folder.").arg(target.fileName()));
    if (replacing && ::faccessat(AT_FDCWD, targetPath.constData(), W_OK, AT_EACCESS) != 0)
        return fail(QStringLiteral("The file \"%1\" is not writable.").arg(target.fileName()));
    const mode_t mode = replacing ? 0600 : 0666;

    // The temporary file's name: from its creation where it cannot be unnamed, otherwise only
    // from just before the rename.
    std::optional<QByteArray> temporaryPath;
    const std::optional<int> unnamedFile = temporary == TemporaryFile::unnamed ? openUnnamed(target, mode) : std::nullopt;
    int descriptor = unnamedFile.value_or(-1);
    const bool unnamed = descriptor >= 0;
    if (!unnamedFile) {
        temporaryPath = underFreshTemporaryName(target, [&](const char *name) {
            descriptor = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            return descriptor >= 0;
        });
    }
    if (descriptor < 0)
        return fail(errnoText());

    QFile file;
    bool written = file.open(descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    if (!written) {
        ::close(descriptor);
        fail(file.errorString());
    }
    written = written && writeInFull(file, bytes, error);
    if (written && replacing && ::fchmod(descriptor, existing.st_mode & 0777) != 0)
        written = fail(errnoText());
    // On the disk before it takes the document's place, as QSaveFile's commit does.
    if (written && ::fsync(descriptor) != 0)
        written = fail(errnoText());
    if (written && unnamed) {
        // linkat never replaces a name that is taken, as O_EXCL does not.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
        temporaryPath = underFreshTemporaryName(target, [&](const char *name) {
            return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
        });
        if (!temporaryPath)
            written = fail(errnoText());
    }
    file.close();
    // rename(2) replaces the document in one step.
    if (written && ::rename(temporaryPath->constData(), targetPath.constData()) != 0)
        written = fail(errnoText());
    if (!written && temporaryPath)
        ::unlink(temporaryPath->constData());
    return written;
}

void removeInterruptedWrites(const QString &path)
{
    const QFileInfo document(path);
    // The document's own saves, and those of the copy kept when it could not be read.
    const QStringList prefixes{temporaryPrefix(document.fileName()),
                               temporaryPrefix(QFileInfo(unreadableCopyPath(path)).fileName())};
    const auto isTemporaryName = [&prefixes](const QString &name) {
        return std::any_of(prefixes.cbegin(), prefixes.cend(), [&name](const QString &prefix) {
            return name.size() == prefix.size() + temporarySuffixLength && name.startsWith(prefix)
                   && std::all_of(name.cbegin() + prefix.size(), name.cend(), isTemporarySuffixCharacter);
        });
    };
    const QDir folder = document.dir();
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!isTemporaryName(name))
            continue;
        // lstat: a link of that name is not what the save leaves, nor is anything but a file.
        const QByteArray nativePath = QFile::encodeName(folder.filePath(name));
        struct stat info {};
        if (::lstat(nativePath.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(nativePath.constData());
    }
}

QString unreadableCopyPath(const QString &path)
{
    return path + QStringLiteral(".bad");
}

bool keepUnreadableCopy(const QString &path, const std::optional<QByteArray> &bytes, QString *error)
{
    const QString copy = unreadableCopyPath(path);
    QString copyError;
    if (bytes && writeAtomically(copy, *bytes, &copyError))
        return true;
    // Nothing could be read, or the copy could not be written: move the document itself aside,
    // which needs no read and no room.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) == 0)
        return true;
    const QString renameError = QString::fromLocal8Bit(std::strerror(errno));
    if (error) {
        *error = QStringLiteral("\"%1\" could not be kept as \"%2\" (%3), so it is left in place and not "
                                "replaced.")
                     .arg(QFileInfo(path).fileName(), QFileInfo(copy).fileName(),
                          copyError.isEmpty() ? renameError : copyError + QStringLiteral("; ") + renameError);
    }
    return false;
}

bool setAsideIfUnreadable(const QString &path, QString *error)
{
    {
        QFile file;
        const RegularFile::Status status = RegularFile::open(path, file);
        if (status == RegularFile::Status::missing)
            return true;
        if (status == RegularFile::Status::ok && file.size() <= maxDocumentBytes)
            return true;
    }
    return keepUnreadableCopy(path, std::nullopt, error);
}

} // namespace JsonDocumentFile
