#pragma once

#include "AudioPlayer.h"

#include <QString>

#include <memory>

// How a song's file becomes an audio player. Files of 1 byte up to below 100 MiB are read whole
// into memory before playback starts; larger ones and empty ones are streamed from disk so that
// memory stays bounded. Anything but a regular file (a FIFO, a folder, a device) is refused
// before it is opened.
namespace AudioFileOpener {

constexpr qint64 memoryLimit = 104857600;

// The console wording differs between starting a song and preparing a restored one.
enum class Purpose { play, prepare };

struct Result
{
    std::unique_ptr<AudioPlayer> player;
    QString error; // set when player is null
};

Result open(AudioPlayerFactory &factory, const QString &filePath, Purpose purpose);

// The extension as it stands ("flac", "FLAC"), or the MPEG layer 3 hint for a name without one.
QString typeHintFor(const QString &filePath);

} // namespace AudioFileOpener
