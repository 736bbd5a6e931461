/*
 * Derives the app's folders from Qt's GenericDataLocation, anew at each call. The functions that
 * return a folder create it with mkpath and answer empty text when the base is unknown or creation
 * fails. appDataFolderPath only names the folder and never creates it.
 */
#include "Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace Paths {

QString applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// The folder under $XDG_DATA_HOME, created when missing; empty when it cannot be.
static QString dataFolder(const QString &relative)
{
    const QString base = applicationSupportFolder();
    if (base.isEmpty())
        return {};
    // The relative part begins with "/", so it is appended to the base as it is.
    const QString folder = base + relative;
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

QString appDataFolder()
{
    return dataFolder(QStringLiteral("/Quavermill"));
}

QString appDataFolderPath()
{
    const QString base = applicationSupportFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/Quavermill");
}

QString documentsFolder()
{
    return dataFolder(QStringLiteral("/Quavermill/Documents"));
}

QString coversFolder()
{
    const QString folder = documentsFolder();
    if (folder.isEmpty())
        return {};
    // Only the documents folder is created here; MusicCovers itself is named, not made.
    return folder + QStringLiteral("/MusicCovers");
}

QString documentFile(const QString &fileName)
{
    const QString folder = documentsFolder();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + fileName;
}

QString resolveSongPath(const QString &path)
{
    // An absolute path returns at once, without creating the documents folder.
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return documentsFolder() + QLatin1Char('/') + path;
}

} // namespace Paths
