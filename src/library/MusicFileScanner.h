#pragma once

#include "MetadataSource.h"
#include "MusicScanError.h"
#include "Song.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// Turns the music folder into song records: walks it for audio files, reads each file's tags and
// stores embedded covers once per artist and album in the cover folder. One scanner serves one
// scan and runs on a worker thread; only requestStop() may be called from another thread.
// Failures of single files are printed and skip the file; only an unusable folder throws.
class MusicFileScanner
{
public:
    // Called after every file with (files processed, files found), on the scanning thread;
    // the scan goes on once it returns.
    using ProgressCallback = std::function<void(qint64 processed, qint64 total)>;

    // Default texts of a file without tags.
    static inline const QString unknownArtist = QStringLiteral("Unknown Artist");
    static inline const QString unknownAlbum = QStringLiteral("Unknown Album");
    static inline const QString unknownGenre = QStringLiteral("Unknown");

    // Prints the cover folder and creates it. Metadata comes from the given factory, else from
    // MetadataSources::currentFactory().
    explicit MusicFileScanner(MetadataSourceFactory factory = {});

    // "mp3", "m4a", "aac", "wav", "aiff", "flac", "ogg", "wma"
    static const QStringList &supportedExtensions();
    // documents folder + "/MusicCovers"
    QString coverCacheDirectory() const { return m_coverCacheDirectory; }

    // The songs of every supported file below the folder, in walk order. Throws MusicScanError
    // when the folder is missing, unreadable or cannot be walked. After requestStop() it ends at
    // the next file and returns what it has.
    QList<Song> scanMusicFiles(const QString &folderPath, const ProgressCallback &progress = {});

    // Depth-first walk: regular readable files with a supported extension (any case). Skips hidden
    // entries, everything inside hidden folders and symbolic links; a name that is not UTF-8 text
    // is skipped with a line that says so.
    QStringList getAudioFiles(const QString &folderPath) const;

    // The file opened for its readers, if it is a regular file now: the listing's check is old by
    // the time a file is read. Throws invalidPath when nothing or no regular file (a FIFO, a
    // folder, a socket) is at the path, permissionDenied when it cannot be opened for reading.
    OpenedAudioFile openAudioFile(const QString &path) const;

    // One file's song. "flac" and "ogg" go to their own readers; everything else is read through
    // the metadata source. Every reader reads the file opened here. Throws openAudioFile's errors,
    // the readers' errors (the FLAC reader passes the source's duration failure on as
    // MetadataLoadError, its text unchanged), or metadataReadError when the metadata list or the
    // duration cannot be loaded.
    std::optional<Song> extractMetadata(const QString &path);
    std::optional<Song> extractFLACMetadata(const QString &path);
    std::optional<Song> extractOGGMetadata(const QString &path);
    // The same, on a file already open (the path versions open it first).
    std::optional<Song> extractMetadata(const OpenedAudioFile &file);
    std::optional<Song> extractFLACMetadata(const OpenedAudioFile &file);
    std::optional<Song> extractOGGMetadata(const OpenedAudioFile &file);

    // The first year 1900-2099 standing as a word of its own ("\b(19|20)\d{2}\b"), or 0.
    static qint64 extractYear(const QString &text);

    // "<artist>_<album>.jpg" with \ / : * ? " < > | made "_", ends trimmed, inner spaces "_". A name
    // past 255 bytes on disk is cut between characters and ends in "-", 16 hex digits of the
    // SHA-256 of the whole name and ".jpg", 255 bytes at most.
    static QString coverFileName(const QString &artist, const QString &album);

    // Stores the picture as JPEG (quality 80) under coverFileName unless that file exists, and
    // returns the name; "default_album" when the bytes are no image, the picture would cost too
    // much to decode (prints "封面图片过大，已跳过: " and the name) or the write fails. Written
    // under a temporary name and renamed, so a cover file is never seen half-written.
    QString saveCoverImage(const QByteArray &imageData, const QString &artist, const QString &album) const;

    // JPEG bytes of the image at a compression factor 0..1 (quality = factor * 100), or none.
    static std::optional<QByteArray> jpegData(const QImage &image, double compressionFactor);

    // Removes the temporary files of cover writes that never finished (the process was killed
    // in the middle) from the cover folder. Call it while no scan runs. Answers how many went.
    static int removeCoverLeftovers();

    // The cover name for a song: "default_album" without picture bytes; the existing file's name
    // when the cover is already stored (prints "封面已存在，跳过处理: "); else saveCoverImage's.
    QString coverImagePathFor(const std::optional<QByteArray> &coverBytes, const QString &artist,
                              const QString &album) const;

    // The metadata source of one file (the FLAC and Ogg readers take duration and common keys
    // from it too).
    std::unique_ptr<MetadataSource> metadataSource(const OpenedAudioFile &file) const;

    // Thread-safe: the running scan stops before its next file.
    void requestStop() { m_stopRequested.store(true); }
    bool stopRequested() const { return m_stopRequested.load(); }

private:
    void collectAudioFiles(const QString &folderPath, const QList<QByteArray> &names, QStringList &files) const;
    Song songFromMetadata(const QString &path, const QList<MetadataItem> &items, double duration) const;

    MetadataSourceFactory m_factory;
    QString m_coverCacheDirectory;
    std::atomic_bool m_stopRequested{false};
};
