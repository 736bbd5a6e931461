#pragma once

#include "JsonSupport.h"
#include "Song.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class JsonObjectReader;

// The stored form of one song: its nine described fields. The id is not kept, so every song read
// back draws a new one.
struct CacheableSong
{
    QString title;
    QString artist;
    QString album;
    qint64 trackNumber = 0;
    qint64 year = 0;
    QString genre;
    double duration = 0;
    QString filePath;
    QString coverImagePath;

    static CacheableSong fromSong(const Song &song);
    Song toSong() const;
};

// The description of "library.json": the folder it was made from, when, how many songs.
struct CacheInfo
{
    static inline const QString currentVersion = QStringLiteral("1.0");

    QString folderPath;
    DocumentDate lastModified;
    qint64 songCount = 0;
    QString version = currentVersion;

    static CacheInfo read(JsonObjectReader &reader);
};

// The library cache on disk: "library.json" (the song list) and "cache_info.json" (its
// description), side by side in the documents folder. Each call reads or writes the documents
// whole; nothing is held in memory. Console lines are the caller's business: every operation
// reports what happened and the error text of a failure.
class LibraryCache
{
public:
    static inline const QString libraryFileName = QStringLiteral("library.json");
    static inline const QString infoFileName = QStringLiteral("cache_info.json");

    // The documents folder defaults to the app's own.
    LibraryCache();
    explicit LibraryCache(QString documentsFolder);

    QString libraryPath() const;
    QString infoPath() const;
    bool libraryExists() const;
    bool infoExists() const;

    enum class ReadStatus { Missing, Failed, Ok };
    template<typename T>
    struct ReadResult
    {
        ReadStatus status = ReadStatus::Missing;
        T value{};
        QString error;
        bool ok() const { return status == ReadStatus::Ok; }
    };

    ReadResult<CacheInfo> readInfo() const;
    // Every entry in document order, each with a new id.
    ReadResult<QList<Song>> readSongs() const;

    struct ClearResult
    {
        bool removedLibrary = false;
        bool removedInfo = false;
        QString error; // set when a removal failed; the documents after it are left alone
    };
    // Removes "library.json", then "cache_info.json", where present. One that cannot be read as a
    // document (a FIFO, a link to a device, a file without read permission) is not destroyed but
    // kept as "<name>.bad".
    ClearResult clear() const;

    // Writes both documents for the songs scanned in folderPath. Both are encoded first and each
    // is written through a temporary file and a rename; when any step fails the previous pair is
    // left (or put back) whole. A document in the way that cannot be read is kept as
    // "<name>.bad" first, as clear() does. Fills *error on failure.
    bool save(const QList<Song> &songs, const QString &folderPath, QString *error) const;

    // Clears what a save that was killed part-way left behind: its temporary files and the kept
    // previous list. Where the new list had taken its place but the new description had not, the
    // previous pair is put back. Run at start, before the cache is read or written.
    void cleanUpInterruptedSave() const;

    // Whether a loaded list is still worth showing: at least half of its first ten songs exist on
    // disk, their paths taken as stored. An empty list passes.
    static bool passesValidation(const QList<Song> &songs);
    static constexpr int validationSampleSize = 10;

    // Paths and folders compare as canonically equivalent text.
    static bool samePath(const QString &a, const QString &b);

private:
    QString previousLibraryPath() const;
    bool commitPair(const QByteArray &libraryBytes, const QByteArray &infoBytes, QString *error) const;

    QString m_folder;
};
