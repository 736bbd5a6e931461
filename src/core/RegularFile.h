#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

class QImage;

// How the app opens every file it reads: only a regular file is opened. A FIFO would block its
// reader until something writes to it, and a folder, a device or a socket is no document either.
// The check is made on the path and again on the open descriptor (opened without blocking), so a
// pipe swapped in between the two is refused too instead of hanging the reader.
namespace RegularFile {

enum class Status {
    ok,
    missing,     // nothing at the path
    notRegular,  // a FIFO, folder, device or socket
    unreadable,  // no permission, or a read error
    tooLarge,    // more bytes than the reader accepts
};

// What opening the file at `path` would meet, found without opening it: for readers that hand
// the path to a library which opens it itself.
Status check(const QString &path);

// Opens the file at `path` read-only into `file` (which takes over the descriptor). On failure
// the file stays closed and *error, when given, holds a line that names the path.
Status open(const QString &path, QFile &file, QString *error = nullptr);

struct Contents
{
    Status status = Status::missing;
    QByteArray bytes;
    QString error; // empty when status is ok

    bool ok() const { return status == Status::ok; }
};

// The whole file when it is a regular file of at most maxBytes bytes; the size is checked before
// anything is read, and again while reading, so a file that grows meanwhile is refused as well.
Contents read(const QString &path, qint64 maxBytes);

// The picture in the file, decoded as it is read; a null image when the file is not a regular file
// or does not decode, with *status, when given, telling which. (In RegularImageFile.cpp, so that
// what needs only files does not need Qt's image support.)
QImage readImage(const QString &path, Status *status = nullptr);

// The line for a status other than ok, naming the path.
QString describe(Status status, const QString &path);

} // namespace RegularFile
