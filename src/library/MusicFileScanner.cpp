#include "MusicFileScanner.h"

#include "Console.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isReadable(const QByteArray &nativePath)
{
    return ::access(nativePath.constData(), R_OK) == 0;
}

// Entry names of one folder, without "." and "..", in byte order so every walk of an unchanged
// folder gives the same order. None when the folder cannot be opened (errno tells why).
std::optional<QList<QByteArray>> folderEntries(const QByteArray &nativePath)
{
    DIR *dir = ::opendir(nativePath.constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void printFileFailure(const QString &path, const QString &description)
{
    Console::printLine(QStringLiteral("处理文件失败: ") + path + QStringLiteral(", 错误: ") + description);
}

// The lower-cased text after the last dot of a file name is one of the supported extensions.
bool hasSupportedExtension(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return false;
    return MusicFileScanner::supportedExtensions().contains(QString::fromUtf8(name.mid(dot + 1)).toLower());
}

} // namespace

MusicFileScanner::MusicFileScanner(MetadataSourceFactory factory)
    : m_factory(factory ? std::move(factory) : MetadataSources::currentFactory())
    , m_coverCacheDirectory(Paths::documentsFolder() + QStringLiteral("/MusicCovers"))
{
    Console::printLine(m_coverCacheDirectory);
    // A folder that cannot be made shows up as failed cover writes, one per song.
    QDir().mkpath(m_coverCacheDirectory);
}

const QStringList &MusicFileScanner::supportedExtensions()
{
    static const QStringList extensions{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
                                        QStringLiteral("wav"), QStringLiteral("aiff"), QStringLiteral("flac"),
                                        QStringLiteral("ogg"), QStringLiteral("wma")};
    return extensions;
}

QList<Song> MusicFileScanner::scanMusicFiles(const QString &folderPath, const ProgressCallback &progress)
{
    if (!QFileInfo::exists(folderPath))
        throw MusicScanError::invalidPath(QStringLiteral("路径不存在: ") + folderPath);
    if (!isReadable(QFile::encodeName(folderPath)))
        throw MusicScanError::permissionDenied(QStringLiteral("没有读取权限: ") + folderPath);

    QStringList files;
    try {
        files = getAudioFiles(folderPath);
    } catch (const MusicScanError &error) {
        throw MusicScanError::permissionDenied(QStringLiteral("扫描文件夹失败: ") + error.errorDescription());
    }

    const qint64 total = files.size();
    Console::printLine(QStringLiteral("开始扫描 %1 个音频文件...").arg(total));
    QList<Song> songs;
    for (qint64 i = 0; i < total; ++i) {
        if (stopRequested())
            return songs;
        const QString &path = files.at(i);
        try {
            if (std::optional<Song> song = extractMetadata(path))
                songs.append(std::move(*song));
        } catch (const MusicScanError &error) {
            printFileFailure(path, error.errorDescription());
        } catch (const MetadataLoadError &error) {
            printFileFailure(path, error.errorDescription());
        }
        if (progress)
            progress(i + 1, total);
        if ((i + 1) % 10 == 0 || i + 1 == total)
            Console::printLine(QStringLiteral("已处理 %1/%2 个文件").arg(i + 1).arg(total));
    }
    Console::printLine(QStringLiteral("扫描完成！共找到 %1 首歌曲").arg(songs.size()));
    return songs;
}

QStringList MusicFileScanner::getAudioFiles(const QString &folderPath) const
{
    const auto names = folderEntries(QFile::encodeName(folderPath));
    if (!names)
        throw MusicScanError::permissionDenied(QStringLiteral("无法访问文件夹: ") + folderPath);
    QStringList files;
    collectAudioFiles(folderPath, *names, files);
    return files;
}

void MusicFileScanner::collectAudioFiles(const QString &folderPath, const QList<QByteArray> &names,
                                         QStringList &files) const
{
    const QByteArray nativeFolder = QFile::encodeName(folderPath);
    const QString prefix = folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/');
    for (const QByteArray &name : names) {
        if (name.startsWith('.'))
            continue; // hidden file or folder
        const QString path = prefix + QFile::decodeName(name);
        // A name that is no UTF-8 text cannot be written back from the path text: reading it later
        // would look for another file. Say so instead of reporting a missing file.
        if (QFile::encodeName(QFile::decodeName(name)) != name) {
            Console::printLine(QStringLiteral("检查文件属性失败: ") + path + QStringLiteral(", 错误: ")
                               + QStringLiteral("文件名不是有效的 UTF-8 文本"));
            continue;
        }
        const QByteArray nativePath = nativeFolder + '/' + name;
        struct stat info {};
        if (::lstat(nativePath.constData(), &info) != 0) {
            Console::printLine(QStringLiteral("检查文件属性失败: ") + path + QStringLiteral(", 错误: ")
                               + systemErrorText(errno));
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (const auto children = folderEntries(nativePath))
                collectAudioFiles(path, *children, files);
            else
                Console::printLine(QStringLiteral("访问路径失败: ") + path + QStringLiteral(", 错误: ")
                                   + systemErrorText(errno));
            continue;
        }
        // Regular files only. Links are skipped, to files as to folders: a link would make one
        // file two songs, or pull in files from outside the music folder.
        if (!S_ISREG(info.st_mode) || !isReadable(nativePath))
            continue;
        if (hasSupportedExtension(name))
            files.append(path);
    }
}

OpenedAudioFile MusicFileScanner::openAudioFile(const QString &path) const
{
    OpenedAudioFile file(path);
    switch (file.status()) {
    case RegularFile::Status::ok:
        return file;
    case RegularFile::Status::missing:
        throw MusicScanError::invalidPath(QStringLiteral("文件不存在: ") + path);
    case RegularFile::Status::notRegular:
        throw MusicScanError::invalidPath(QStringLiteral("不是普通文件: ") + path);
    case RegularFile::Status::unreadable:
    case RegularFile::Status::tooLarge:
        break;
    }
    throw MusicScanError::permissionDenied(QStringLiteral("没有文件读取权限: ") + path);
}

std::unique_ptr<MetadataSource> MusicFileScanner::metadataSource(const OpenedAudioFile &file) const
{
    return m_factory(file);
}
