#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Our stand-in for security-scoped bookmarks. A bookmark is UTF-8 JSON naming the folder's path
// and the device and inode it had when the bookmark was made. The path names the folder: device
// and inode numbers change whenever a drive is mounted again (another loop or USB device, the
// fresh inodes of exFAT and FAT), so a changed identity only marks the bookmark stale, to be made
// again, as a platform bookmark is.
namespace FolderBookmark {

// Fills *error and answers nothing when the location cannot be examined.
std::optional<QByteArray> create(const QString &path, QString *error);

struct Resolution
{
    QString path;
    // Something stands at the path whose device or inode differs from the bookmarked ones.
    bool stale = false;
};

// Answers the bookmarked path. A bookmark whose location no longer exists still resolves (not
// stale), so the caller can tell a vanished folder from a changed one. Fills *error when the
// bytes are not a bookmark.
std::optional<Resolution> resolve(const QByteArray &bookmark, QString *error);

// True only for a directory that could be listed and holds no entry at all, hidden ones
// included: what a mount point shows while its drive is out. An unreadable directory is not
// known to be empty.
bool holdsNothing(const QString &path);

// Access is granted to a readable directory; there is nothing to hold open or release here.
bool startAccess(const QString &path);
void stopAccess(const QString &path);

} // namespace FolderBookmark
