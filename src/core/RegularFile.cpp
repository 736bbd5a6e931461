#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

// How much more a file that grows while it is read is read at a time.
constexpr qint64 growthStep = 64 * 1024;

Status statusForErrno(int error)
{
    return error == ENOENT || error == ENOTDIR ? Status::missing : Status::unreadable;
}

Status fail(Status status, const QString &path, QString *error)
{
    if (error)
        *error = describe(status, path);
    return status;
}

Status checkNative(const QByteArray &nativePath)
{
    struct stat info {};
    if (::stat(nativePath.constData(), &info) != 0)
        return statusForErrno(errno);
    return S_ISREG(info.st_mode) ? Status::ok : Status::notRegular;
}

// A descriptor of the regular file at the path, or -1 with the reason.
int openDescriptor(const QByteArray &nativePath, Status *status)
{
    // Refused before opening: opening some devices has effects of its own.
    *status = checkNative(nativePath);
    if (*status != Status::ok)
        return -1;
    // Non-blocking, so that a FIFO put in place since the check cannot hold the open.
    const int descriptor = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        *status = statusForErrno(errno);
        return -1;
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        *status = Status::notRegular;
        return -1;
    }
    // Reads of a regular file never wait on a writer; blocking mode is what QFile expects.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags != -1)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    *status = Status::ok;
    return descriptor;
}

} // namespace

Status check(const QString &path)
{
    return path.isEmpty() ? Status::missing : checkNative(QFile::encodeName(path));
}

Status open(const QString &path, QFile &file, QString *error)
{
    if (path.isEmpty())
        return fail(Status::missing, path, error);
    Status status = Status::ok;
    const int descriptor = openDescriptor(QFile::encodeName(path), &status);
    if (descriptor < 0)
        return fail(status, path, error);
    file.setFileName(path);
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fail(Status::unreadable, path, error);
    }
    return Status::ok;
}

Contents read(const QString &path, qint64 maxBytes)
{
    Contents contents;
    QFile file;
    contents.status = open(path, file, &contents.error);
    if (!contents.ok())
        return contents;
    const qint64 size = file.size();
    if (size > maxBytes) {
        contents.status = Status::tooLarge;
        contents.error = describe(contents.status, path);
        return contents;
    }
    // Read by the file's size, not by the limit: a read of maxBytes would reserve that much memory
    // at every call, however small the file. One byte beyond the size tells a file that grew since
    // its size was read; it is read on in small steps, up to one byte beyond the limit.
    qint64 wanted = size + 1;
    while (contents.bytes.size() <= maxBytes) {
        const QByteArray chunk = file.read(wanted);
        if (chunk.isEmpty())
            break;
        contents.bytes.append(chunk);
        wanted = std::min(growthStep, maxBytes + 1 - qint64(contents.bytes.size()));
    }
    if (file.error() != QFileDevice::NoError)
        contents.status = Status::unreadable;
    else if (contents.bytes.size() > maxBytes)
        contents.status = Status::tooLarge;
    if (!contents.ok()) {
        contents.bytes.clear();
        contents.error = describe(contents.status, path);
    }
    return contents;
}

QString describe(Status status, const QString &path)
{
    switch (status) {
    case Status::ok:
        return {};
    case Status::missing:
        return QStringLiteral("The file \"%1\" does not exist.").arg(path);
    case Status::notRegular:
        return QStringLiteral("The file \"%1\" is not a regular file.").arg(path);
    case Status::unreadable:
        return QStringLiteral("The file \"%1\" cannot be read.").arg(path);
    case Status::tooLarge:
        return QStringLiteral("The file \"%1\" is too large to read.").arg(path);
    }
    return {};
}

} // namespace RegularFile
