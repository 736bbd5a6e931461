#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

class QImage;
class QSize;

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

// The size a picture of fullSize is decoded at to fill a frame of fillSize pixels (cropped to it):
// the smallest that covers the frame with the aspect ratio kept, never larger than the picture. A
// picture far from the frame's shape would grow without bound along its long side, so beyond four
// frames it is fitted into four frames instead. The whole picture for an empty fillSize.
QSize decodeSize(const QSize &fullSize, const QSize &fillSize);

// The picture in the file decoded straight at decodeSize (JPEG scales while it decodes, so a huge
// cover never exists at full size); a null image when the file is not a regular file or does not
// decode, with *status, when given, telling which, and *fullSize the picture's own size. Formats
// that cannot decode scaled are decoded whole first, within Qt's allocation limit. (In
// RegularImageFile.cpp, so that what needs only files does not need Qt's image support.)
QImage readImage(const QString &path, const QSize &fillSize, Status *status = nullptr, QSize *fullSize = nullptr);

// The line for a status other than ok, naming the path.
QString describe(Status status, const QString &path);

} // namespace RegularFile
