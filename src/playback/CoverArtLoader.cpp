#include "CoverArtLoader.h"

#include "Console.h"
#include "MainThread.h"
#include "RegularFile.h"
#include "Song.h"

#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QThreadPool>

namespace CoverArtLoader {

std::optional<QString> coverFilePath(const Song &song)
{
    return Song::coverFilePath(song.coverImagePath());
}

void load(const Song &song, QObject *context, std::function<void(std::optional<QString>)> completion)
{
    const std::optional<QString> path = coverFilePath(song);
    if (!path) {
        completion(std::nullopt);
        return;
    }
    if (!QFileInfo::exists(*path)) {
        Console::printLine(QStringLiteral("封面文件不存在: ") + *path);
        completion(std::nullopt);
        return;
    }
    // The answer goes back through MainThread: the context may be destroyed on the main thread
    // at any moment while the read ends.
    QThreadPool::globalInstance()->start([file = *path, guard = QPointer<QObject>(context),
                                          completion = std::move(completion)] {
        // Only whether it decodes matters here (the desktop shell draws the file itself): the
        // smallest decode tells, which for a JPEG is an eighth of each side.
        std::optional<QString> answer = file;
        if (RegularFile::readImage(file, QSize(1, 1)).isNull()) {
            Console::printLine(QStringLiteral("无法加载封面图片: ") + file);
            answer.reset();
        }
        MainThread::runIfAlive(guard, [completion, answer] { completion(answer); });
    });
}

} // namespace CoverArtLoader
