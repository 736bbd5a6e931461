#include "LibraryCache.h"

#include "JsonSupport.h"
#include "LibraryCacheJson.h"
#include "Paths.h"
#include "UnicodeText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

LibraryCache::ReadStatus statusOf(JsonDocumentFile::ReadStatus status)
{
    switch (status) {
    case JsonDocumentFile::ReadStatus::Missing: return LibraryCache::ReadStatus::Missing;
    case JsonDocumentFile::ReadStatus::Failed: return LibraryCache::ReadStatus::Failed;
    case JsonDocumentFile::ReadStatus::Ok: break;
    }
    return LibraryCache::ReadStatus::Ok;
}

template<typename T>
LibraryCache::ReadResult<T> failed(const QString &error)
{
    LibraryCache::ReadResult<T> result;
    result.status = LibraryCache::ReadStatus::Failed;
    result.error = error;
    return result;
}

// Takes a document out of its place: what cannot be read as one (it may be someone's) is kept
// as "<name>.bad", a readable one is removed.
bool removeIfPresent(const QString &path, bool *removed, QString *error)
{
    *removed = false;
    if (!QFileInfo::exists(path))
        return true;
    if (!JsonDocumentFile::setAsideIfUnreadable(path, error))
        return false;
    QFile file(path);
    if (file.exists() && !file.remove()) {
        *error = file.errorString();
        return false;
    }
    *removed = true;
    return true;
}

// Keeps the current document under a second name (a hard link where the file system allows it)
// so that a pair whose second half cannot be committed can be put back.
bool keepBackup(const QString &path, const QString &backup)
{
    QFile::remove(backup);
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0)
        return true;
    return QFile::copy(path, backup);
}

QString stagedPath(const QString &document) { return document + QStringLiteral(".staged"); }

// Writes a document in full and to the disk under its staging name.
bool stageDocument(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    bool written = JsonDocumentFile::writeUnbuffered(file, bytes, error);
    if (written && ::fsync(file.handle()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        written = false;
    }
    file.close();
    if (!written)
        QFile::remove(path);
    return written;
}

// rename(2) replaces the target in one step, unlike QFile::rename.
bool replaceWith(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

CacheableSong CacheableSong::fromSong(const Song &song)
{
    return {song.title(), song.artist(),   song.album(),    song.trackNumber(),   song.year(),
            song.genre(), song.duration(), song.filePath(), song.coverImagePath()};
}

Song CacheableSong::toSong() const
{
    return Song(title, artist, album, trackNumber, year, genre, duration, filePath, coverImagePath);
}

CacheInfo CacheInfo::read(JsonObjectReader &reader)
{
    CacheInfo info;
    info.folderPath = reader.requiredString(QStringLiteral("folderPath"));
    info.lastModified = reader.requiredDate(QStringLiteral("lastModified"));
    info.songCount = reader.requiredInteger(QStringLiteral("songCount"));
    info.version = reader.requiredString(QStringLiteral("version"));
    return info;
}

LibraryCache::LibraryCache()
    : m_folder(Paths::documentsFolder())
{
}

LibraryCache::LibraryCache(QString documentsFolder)
    : m_folder(std::move(documentsFolder))
{
}

QString LibraryCache::libraryPath() const { return m_folder + QLatin1Char('/') + libraryFileName; }

QString LibraryCache::infoPath() const { return m_folder + QLatin1Char('/') + infoFileName; }

bool LibraryCache::libraryExists() const { return QFileInfo::exists(libraryPath()); }

bool LibraryCache::infoExists() const { return QFileInfo::exists(infoPath()); }

LibraryCache::ReadResult<CacheInfo> LibraryCache::readInfo() const
{
    const auto file = JsonDocumentFile::read(infoPath());
    if (file.status != JsonDocumentFile::ReadStatus::Ok)
        return {statusOf(file.status), {}, file.error};
    QString error;
    const auto object = JsonDocumentFile::parseObject(file.bytes, &error);
    if (!object)
        return failed<CacheInfo>(error);
    JsonObjectReader reader(*object);
    const CacheInfo info = CacheInfo::read(reader);
    if (!reader.ok())
        return failed<CacheInfo>(reader.error());
    return {ReadStatus::Ok, info, {}};
}

LibraryCache::ReadResult<QList<Song>> LibraryCache::readSongs() const
{
    const auto file = JsonDocumentFile::read(libraryPath());
    if (file.status != JsonDocumentFile::ReadStatus::Ok)
        return {statusOf(file.status), {}, file.error};
    QString error;
    auto songs = LibraryCacheJson::decodeSongs(file.bytes, &error);
    if (!songs)
        return failed<QList<Song>>(error);
    return {ReadStatus::Ok, std::move(*songs), {}};
}

LibraryCache::ClearResult LibraryCache::clear() const
{
    ClearResult result;
    if (!removeIfPresent(libraryPath(), &result.removedLibrary, &result.error))
        return result;
    removeIfPresent(infoPath(), &result.removedInfo, &result.error);
    return result;
}

bool LibraryCache::save(const QList<Song> &songs, const QString &folderPath, QString *error) const
{
    const auto libraryBytes = LibraryCacheJson::encodeSongs(songs, error);
    if (!libraryBytes)
        return false;
    CacheInfo info;
    info.folderPath = folderPath;
    info.lastModified = DocumentDate::now();
    info.songCount = songs.size();
    return commitPair(*libraryBytes, LibraryCacheJson::encodeInfo(info), error);
}

bool LibraryCache::commitPair(const QByteArray &libraryBytes, const QByteArray &infoBytes, QString *error) const
{
    if (m_folder.isEmpty()) {
        *error = QStringLiteral("No documents folder is available.");
        return false;
    }
    cleanUpInterruptedSave();
    // Both new documents are written in full beside the old ones, under fixed names, before either
    // takes their place; cleanUpInterruptedSave reads how far a killed save came from which of
    // these files are left.
    const QString libraryStaged = stagedPath(libraryPath());
    const QString infoStaged = stagedPath(infoPath());
    if (!stageDocument(libraryStaged, libraryBytes, error))
        return false;
    if (!stageDocument(infoStaged, infoBytes, error)) {
        QFile::remove(libraryStaged);
        return false;
    }

    // What the renames would destroy and the cache cannot read is kept aside first, each right
    // before its rename.
    const QString backup = previousLibraryPath();
    if (!JsonDocumentFile::setAsideIfUnreadable(libraryPath(), error)) {
        QFile::remove(libraryStaged);
        QFile::remove(infoStaged);
        return false;
    }
    const bool hadLibrary = libraryExists();
    if (hadLibrary && !keepBackup(libraryPath(), backup)) {
        *error = QStringLiteral("Could not keep the previous library cache.");
        QFile::remove(libraryStaged);
        QFile::remove(infoStaged);
        return false;
    }
    if (!replaceWith(libraryStaged, libraryPath())) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(backup);
        QFile::remove(libraryStaged);
        QFile::remove(infoStaged);
        return false;
    }
    QString setAsideError;
    if (!JsonDocumentFile::setAsideIfUnreadable(infoPath(), &setAsideError) || !replaceWith(infoStaged, infoPath())) {
        *error = setAsideError.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : setAsideError;
        if (hadLibrary)
            replaceWith(backup, libraryPath());
        else
            QFile::remove(libraryPath());
        QFile::remove(infoStaged);
        return false;
    }
    QFile::remove(backup);
    return true;
}

QString LibraryCache::previousLibraryPath() const { return libraryPath() + QStringLiteral(".previous"); }

void LibraryCache::cleanUpInterruptedSave() const
{
    if (m_folder.isEmpty())
        return;
    const QString libraryStaged = stagedPath(libraryPath());
    const QString infoStaged = stagedPath(infoPath());
    const QString previous = previousLibraryPath();
    // The description is staged only once the list is, so a staged description without a staged
    // list means the new list had already taken its place: the save stopped between the two
    // renames. Put the previous list back (or remove the new one when there was none before).
    if (QFileInfo::exists(infoStaged) && !QFileInfo::exists(libraryStaged)) {
        if (QFileInfo::exists(previous))
            replaceWith(previous, libraryPath());
        else
            QFile::remove(libraryPath());
    }
    // Otherwise the kept list is the one in place, or the new pair is whole.
    QFile::remove(previous);
    QFile::remove(libraryStaged);
    QFile::remove(infoStaged);
}

bool LibraryCache::passesValidation(const QList<Song> &songs)
{
    const qsizetype sample = qMin<qsizetype>(songs.size(), validationSampleSize);
    if (sample == 0)
        return true;
    qsizetype existing = 0;
    for (qsizetype i = 0; i < sample; ++i) {
        if (QFileInfo::exists(songs.at(i).filePath()))
            ++existing;
    }
    return double(existing) / double(sample) >= 0.5;
}

bool LibraryCache::samePath(const QString &a, const QString &b) { return UnicodeText::equivalent(a, b); }
