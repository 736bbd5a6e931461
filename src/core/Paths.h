#pragma once

#include <QString>

// Where Quavermill keeps its files. Every location is worked out anew at each call from the
// XDG variables, so tests point the whole app at a temporary folder by setting them.
namespace Paths {

// $XDG_DATA_HOME/Quavermill: everything the app keeps, and the lock of the instance that runs on
// it. Created when missing; empty when it cannot be created.
QString appDataFolder();
// Where that folder is, made or not (empty only without a data home): for what names it.
QString appDataFolderPath();

// $XDG_DATA_HOME/Quavermill/Documents: settings, favourites, playlists, queue, library cache,
// covers. Private to the app. Created when missing; empty when it cannot be created.
QString documentsFolder();

// $XDG_DATA_HOME: holds "Quavermill/statistics.sqlite" and "Quavermill/Logs/playback.log".
QString applicationSupportFolder();

// The cover cache: "MusicCovers" inside the documents folder; empty when there is no documents folder.
QString coversFolder();

// A file inside the documents folder.
QString documentFile(const QString &fileName);

// A song path that begins with "/" is used unchanged; any other is relative to the documents folder.
QString resolveSongPath(const QString &path);

} // namespace Paths
