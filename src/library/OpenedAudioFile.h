#pragma once

#include "RegularFile.h"

#include <QFile>
#include <QString>

#include <memory>

class QIODevice;

// An audio file opened once for all the readers of its tags. It is opened only when it is a
// regular file then, without blocking (RegularFile::open), and every reader reads this descriptor
// instead of the path: a FIFO, a folder or another song put at the path after the open is never
// read. Copies share the descriptor, which closes with the last of them, so a metadata source
// that keeps a copy can never read a descriptor number that meanwhile names another file.
// Used by one thread at a time.
class OpenedAudioFile
{
public:
    explicit OpenedAudioFile(const QString &path);

    // ok, or why the file was not opened (missing, notRegular, unreadable).
    RegularFile::Status status() const { return d->status; }
    bool isOpen() const { return d->status == RegularFile::Status::ok; }
    const QString &path() const { return d->path; }
    // -1 when not open.
    int descriptor() const;
    // The file rewound to its first byte, for the readers of a QIODevice; they take turns.
    QIODevice &fromStart() const;

private:
    struct Shared
    {
        QString path;
        RegularFile::Status status = RegularFile::Status::missing;
        QFile file;
    };
    std::shared_ptr<Shared> d;
};
