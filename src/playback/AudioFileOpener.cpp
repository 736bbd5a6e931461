#include "AudioFileOpener.h"

#include "Console.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

namespace AudioFileOpener {

namespace {

void printWay(Purpose purpose, bool inMemory, qint64 size)
{
    const QString text = purpose == Purpose::play
                             ? (inMemory ? QStringLiteral("[Player] Loading song into memory (Size: ")
                                         : QStringLiteral("[Player] Streaming song from disk (Size: "))
                             : (inMemory ? QStringLiteral("[Player] Preparing song in memory (Size: ")
                                         : QStringLiteral("[Player] Preparing song from disk (Size: "));
    Console::printLine(text + QString::number(size) + QStringLiteral(" bytes)"));
}

} // namespace

Result open(AudioPlayerFactory &factory, const QString &filePath, Purpose purpose)
{
    // Only a regular file is opened: a FIFO would block until something writes to it, and a
    // folder, a device or a socket is no song either; they fail like a missing file.
    QFile file;
    QString error;
    const RegularFile::Status status = RegularFile::open(filePath, file, &error);
    if (status != RegularFile::Status::ok && status != RegularFile::Status::unreadable)
        return {nullptr, error};
    // A file without read permission still has a size, which chooses the way it fails.
    const qint64 size = file.isOpen() ? file.size() : QFileInfo(filePath).size();
    const bool inMemory = size >= 1 && size < memoryLimit;
    printWay(purpose, inMemory, size);
    if (!file.isOpen())
        return {nullptr, error};
    Result result;
    if (inMemory) {
        const QByteArray data = file.read(size);
        if (file.error() != QFileDevice::NoError)
            return {nullptr, file.errorString()};
        result.player = factory.createFromData(data, typeHintFor(filePath), &result.error);
        return result;
    }
    file.close();
    result.player = factory.createFromFile(filePath, &result.error);
    return result;
}

QString typeHintFor(const QString &filePath)
{
    const QString name = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return AudioTypeHint::mpegLayer3;
    return name.mid(dot + 1);
}

} // namespace AudioFileOpener
