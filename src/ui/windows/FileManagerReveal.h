#pragma once

#include <QDBusConnection>
#include <QString>

// Shows a file in the desktop's file manager: asks the file manager on the session bus to show
// the item selected (org.freedesktop.FileManager1.ShowItems), and opens the file's folder instead
// when no file manager answers. Nothing is run through a shell, and the answer is not waited for.
namespace FileManagerReveal {

inline const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
inline const QString interfaceName = QStringLiteral("org.freedesktop.FileManager1");

// path: an absolute file path. Returns at once; a failed call falls back to openContainingFolder()
// from the event loop.
void showItem(const QString &path, const QDBusConnection &bus = QDBusConnection::sessionBus());

// Opens the folder that holds the path through the desktop's URL handling.
void openContainingFolder(const QString &path);

} // namespace FileManagerReveal
