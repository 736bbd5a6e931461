#include "CoverArtLoader.h"

#include "Console.h"
#include "RegularFile.h"
#include "Song.h"

#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QtConcurrent>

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
    QtConcurrent::run([file = *path]() -> std::optional<QString> {
        // Only whether it decodes matters here (the desktop shell draws the file itself): the
        // smallest decode tells, which for a JPEG is an eighth of each side.
        if (RegularFile::readImage(file, QSize(1, 1)).isNull()) {
            Console::printLine(QStringLiteral("无法加载封面图片: ") + file);
            return std::nullopt;
        }
        return file;
    }).then(context, std::move(completion));
}

} // namespace CoverArtLoader
