#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Song;

// Reads a song's cover from the cover folder for the now-playing display. The file is decoded off
// the main thread; the answer comes back on the main thread, and only while the context lives.
namespace CoverArtLoader {

// The cover file of a song: "MusicCovers/<coverImagePath>" in the documents folder; none for
// the "default_album" placeholder.
std::optional<QString> coverFilePath(const Song &song);

// Calls completion exactly once (unless context dies first) with the cover file's path when it
// reads as an image, else with none. Without a cover, or when the file is missing, the call is
// made at once, before load returns.
void load(const Song &song, QObject *context, std::function<void(std::optional<QString>)> completion);

} // namespace CoverArtLoader
