#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Our stand-in for security-scoped bookmarks. A bookmark is UTF-8 JSON naming the folder's path
// and the device and inode it had when the bookmark was made, so that a folder later replaced by
// another one at the same path is recognised as a different folder (the bookmark is stale).
namespace FolderBookmark {

// Fills *error and answers nothing when the location cannot be examined.
std::optional<QByteArray> create(const QString &path, QString *error);

struct Resolution
{
    QString path;
    bool stale = false;
};

// Answers the bookmarked path. A bookmark whose location no longer exists still resolves (not
// stale), so the caller can tell a vanished folder from a replaced one. Fills *error when the
// bytes are not a bookmark.
std::optional<Resolution> resolve(const QByteArray &bookmark, QString *error);

// Access is granted to a readable directory; there is nothing to hold open or release here.
bool startAccess(const QString &path);
void stopAccess(const QString &path);

} // namespace FolderBookmark
