#pragma once

#include <QString>

#include <optional>

class LocalizationManager;

// What the song-information window shows of a song's file: its size and, when the file opens as
// audio, its sample rate and channel count; and how each of them reads on screen. Only a regular
// file is opened; a raw ADTS ".aac" stream is read by its frame headers, any other file by TagLib.
namespace SongFileDetails {

struct Facts
{
    // Bytes; none when the file's attributes cannot be read.
    std::optional<qint64> size;
    // Whether the file opened as audio with audio properties.
    bool openedAsAudio = false;
    int sampleRate = 0;
    int channels = 0;
};

// Reads the file at the path as given (callers resolve stored song paths first). Touches the disk:
// run it off the main thread.
Facts read(const QString &path);

// A byte count in decimal units, kilobytes at least and gigabytes at most (1 KB = 1000 bytes):
// whole kilobytes, megabytes to one decimal, gigabytes to two, trailing zeros dropped
// ("0 KB", "999 KB", "1.2 MB", "5 MB", "4.75 GB").
QString byteCount(qint64 bytes);

// The extension after the last dot of the file name, in upper case; empty without one.
QString format(const QString &path);

// "44100 Hz".
QString sampleRate(int hertz);

// 2: "stereo", 1: "mono" (looked up); any other count n: "n channels".
QString channels(int count, const LocalizationManager &localization);

// The average bitrate over the stored duration: bytes * 8 / seconds / 1000 as "%.0f kbps"; none
// when the duration is not above zero.
std::optional<QString> bitrate(qint64 bytes, double seconds);

// The five texts of the technical rows, in the language current when they are made.
struct Texts
{
    QString fileSize;
    QString audioFormat;
    QString bitrate;
    QString sampleRate;
    QString channels;
};

// What the rows show for the facts read from a song file. path: the song's path, for its
// extension; duration: the song's stored duration, which the bitrate rests on.
Texts texts(const Facts &facts, const QString &path, double duration, const LocalizationManager &localization);

} // namespace SongFileDetails
