#include "AudioFileOpener.h"

#include "Console.h"

#include <QFile>
#include <QFileInfo>

namespace AudioFileOpener {

namespace {

struct FileSize
{
    qint64 bytes = 0;
    QString error;
};

// Only a regular file is opened: opening a FIFO blocks until something writes to it, and a
// device or socket is no song either, so they are refused like a missing file.
FileSize readFileSize(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists())
        return {0, QStringLiteral("The file \"%1\" does not exist.").arg(filePath)};
    if (!info.isFile())
        return {0, QStringLiteral("The file \"%1\" is not a regular file.").arg(filePath)};
    return {info.size(), {}};
}

void printWay(Purpose purpose, bool inMemory, qint64 size)
{
    const QString text = purpose == Purpose::play
                             ? (inMemory ? QStringLiteral("[Player] Loading song into memory (Size: ")
                                         : QStringLiteral("[Player] Streaming song from disk (Size: "))
                             : (inMemory ? QStringLiteral("[Player] Preparing song in memory (Size: ")
                                         : QStringLiteral("[Player] Preparing song from disk (Size: "));
    Console::printLine(text + QString::number(size) + QStringLiteral(" bytes)"));
}

Result openInMemory(AudioPlayerFactory &factory, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {nullptr, file.errorString()};
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {nullptr, file.errorString()};
    Result result;
    result.player = factory.createFromData(data, typeHintFor(filePath), &result.error);
    return result;
}

} // namespace

Result open(AudioPlayerFactory &factory, const QString &filePath, Purpose purpose)
{
    const FileSize size = readFileSize(filePath);
    if (!size.error.isEmpty())
        return {nullptr, size.error};
    const bool inMemory = size.bytes >= 1 && size.bytes < memoryLimit;
    printWay(purpose, inMemory, size.bytes);
    if (inMemory)
        return openInMemory(factory, filePath);
    Result result;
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
