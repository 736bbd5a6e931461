/*
 * Makes and reads folder bookmarks: create() stats the path and stores the path, device and inode
 * as compact JSON. resolve() validates that JSON, stats the path again and marks the bookmark
 * stale on any identity mismatch. holdsNothing() lists a directory only as far as its first real
 * entry, while startAccess() checks that the path is a readable directory and stopAccess() does
 * nothing.
 */
#include "FolderBookmark.h"

#include "JsonSupport.h"

#include <QFileInfo>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace FolderBookmark {

namespace {
const QString pathKey = QStringLiteral("path");
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");

struct Identity
{
    qint64 device = 0;
    qint64 inode = 0;
};

// errno is read straight after stat, before any other call can overwrite it.
std::optional<Identity> identityOf(const QString &path, int *errorNumber)
{
    struct stat info {};
    // stat follows symbolic links, so a linked folder is identified by its target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errorNumber)
            *errorNumber = errno;
        return std::nullopt;
    }
    // The unsigned values are kept by bit pattern; they only need to compare equal.
    return Identity{qint64(info.st_dev), qint64(info.st_ino)};
}
} // namespace

std::optional<QByteArray> create(const QString &path, QString *error)
{
    int errorNumber = 0;
    const auto identity = identityOf(path, &errorNumber);
    if (!identity) {
        if (error)
            *error = QStringLiteral("The bookmark of \"%1\" could not be created: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)));
        return std::nullopt;
    }
    QJsonObject object;
    object.insert(pathKey, path);
    object.insert(deviceKey, identity->device);
    object.insert(inodeKey, identity->inode);
    return JsonSupport::compact(object);
}

std::optional<Resolution> resolve(const QByteArray &bookmark, QString *error)
{
    QString parseError;
    const auto object = JsonDocumentFile::parseObject(bookmark, &parseError);
    // The path must also be non-empty, and device and inode must be JSON numbers; any other shape
    // gives the format error.
    const bool wellFormed = object && object->value(pathKey).isString() && object->value(deviceKey).isDouble()
                            && object->value(inodeKey).isDouble() && !object->value(pathKey).toString().isEmpty();
    if (!wellFormed) {
        if (error)
            *error = QStringLiteral("The bookmark data isn't in the correct format.");
        return std::nullopt;
    }
    Resolution resolution;
    resolution.path = object->value(pathKey).toString();
    // When the path no longer stats, stale stays false and only the path is answered.
    if (const auto now = identityOf(resolution.path, nullptr)) {
        resolution.stale = now->device != object->value(deviceKey).toInteger()
                           || now->inode != object->value(inodeKey).toInteger();
    }
    return resolution;
}

bool holdsNothing(const QString &path)
{
    DIR *directory = ::opendir(QFile::encodeName(path).constData());
    if (!directory)
        return false;
    // The first entry past "." and ".." answers, so a huge folder is not read through. A read
    // that fails (readdir answers nothing and sets errno) has not shown the folder empty.
    bool empty = true;
    // readdir answers null both at the end and on error, so errno is cleared beforehand to tell
    // the two apart.
    errno = 0;
    while (const dirent *entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    const bool readThrough = errno == 0;
    ::closedir(directory);
    // A folder holding only "." and ".." with errno still 0 gives true; one hidden file, or a read
    // error, gives false.
    return empty && readThrough;
}

bool startAccess(const QString &path)
{
    const QFileInfo info(path);
    // A missing path, a plain file or an unreadable folder all give false.
    return info.isDir() && info.isReadable();
}

void stopAccess(const QString &)
{
}

} // namespace FolderBookmark
