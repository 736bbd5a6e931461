/*
 * Opens the file once into shared state; descriptor() and fromStart() expose it only while that
 * open succeeded.
 */
#include "OpenedAudioFile.h"

OpenedAudioFile::OpenedAudioFile(const QString &path)
    : d(std::make_shared<Shared>())
{
    d->path = path;
    d->status = RegularFile::open(path, d->file);
}

int OpenedAudioFile::descriptor() const
{
    return isOpen() ? d->file.handle() : -1;
}

QIODevice &OpenedAudioFile::fromStart() const
{
    if (isOpen())
        d->file.seek(0);
    return d->file;
}
