#include "SecurityScopeManager.h"

#include "Console.h"
#include "FolderBookmark.h"
#include "UserDefaults.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace {
QString pathOf(const QUrl &url)
{
    return url.toLocalFile();
}

// A file is inside the folder only at a separator boundary: "/Music/AB" is not inside "/Music/A".
bool isInside(const QString &filePath, const QString &folderPath)
{
    if (folderPath.isEmpty() || !filePath.startsWith(folderPath))
        return false;
    if (filePath.size() == folderPath.size() || folderPath.endsWith(QLatin1Char('/')))
        return true;
    return filePath.at(folderPath.size()) == QLatin1Char('/');
}

QString keepingBookmarkLine()
{
    return QStringLiteral("[Security] Keeping bookmark - the folder will be tried again at the next launch");
}
} // namespace

SecurityScopeManager &SecurityScopeManager::shared()
{
    static SecurityScopeManager instance;
    return instance;
}

SecurityScopeManager::SecurityScopeManager(QObject *parent) : QObject(parent)
{
    restoreAccess();
}

SecurityScopeManager::~SecurityScopeManager()
{
    stopAccessingAll();
}

bool SecurityScopeManager::setMusicFolder(const QUrl &folderUrl, SecurityScopeError *error)
{
    // The new folder is secured before anything of the previous one is touched, so that a refused
    // choice leaves the library on the folder it had.
    const bool alreadyAccessed = accessedURLs().contains(folderUrl);
    if (!startAccessing(folderUrl)) {
        if (error)
            *error = {QStringLiteral("SecurityScopeManager"), 1,
                      QStringLiteral("Failed to access security scoped resource")};
        return false;
    }
    QString bookmarkError;
    const auto bookmark = FolderBookmark::create(pathOf(folderUrl), &bookmarkError);
    if (!bookmark) {
        if (!alreadyAccessed)
            stopAccessing(folderUrl);
        if (error)
            *error = {QStringLiteral("FolderBookmark"), 0, bookmarkError};
        return false;
    }
    if (!m_musicFolderURL.isEmpty() && m_musicFolderURL != folderUrl)
        stopAccessing(m_musicFolderURL);

    UserDefaults::setValue(bookmarkKey, *bookmark);
    UserDefaults::setValue(folderPathKey, pathOf(folderUrl));
    UserDefaults::sync();

    QMetaObject::invokeMethod(this, [this, folderUrl] { publishFolder(folderUrl); }, Qt::QueuedConnection);
    Console::printLine(QStringLiteral("[Security] Music folder set and accessed: ") + pathOf(folderUrl));
    return true;
}

void SecurityScopeManager::restoreAccess()
{
    const QVariant bookmark = UserDefaults::value(bookmarkKey);
    if (bookmark.typeId() != QMetaType::QByteArray)
        return;
    if (!UserDefaults::contains(folderPathKey))
        return;

    QString error;
    const auto resolved = FolderBookmark::resolve(bookmark.toByteArray(), &error);
    if (!resolved) {
        Console::printLine(QStringLiteral("[Security] Error resolving bookmark: ") + error);
        clearStoredFolder();
        return;
    }
    // A drive not yet mounted, a share that is down or a folder moved for a while: the choice is
    // kept, and this run goes without a folder.
    if (!QFileInfo::exists(resolved->path)) {
        Console::printLine(QStringLiteral("[Security] Music folder path no longer exists: ") + resolved->path);
        Console::printLine(keepingBookmarkLine());
        return;
    }
    // A mount point stands as an empty folder of its own while its drive is out. Scanning it would
    // show an empty library and overwrite the drive's cached one.
    if (resolved->stale && FolderBookmark::holdsNothing(resolved->path)) {
        Console::printLine(QStringLiteral("[Security] Music folder stands empty, its drive may not be mounted: ")
                           + resolved->path);
        Console::printLine(keepingBookmarkLine());
        return;
    }
    const QUrl folderUrl = QUrl::fromLocalFile(resolved->path);
    if (!startAccessing(folderUrl)) {
        Console::printLine(QStringLiteral("[Security] Failed to restore access to: ") + resolved->path);
        Console::printLine(QStringLiteral("[Security] Clearing bookmark - permission denied"));
        clearStoredFolder();
        return;
    }
    // The same folder, mounted again under new numbers: the next launch compares with today's.
    if (resolved->stale)
        renewBookmark(resolved->path);
    publishFolder(folderUrl);
    Console::printLine(QStringLiteral("[Security] Restored access to: ") + resolved->path);
}

void SecurityScopeManager::renewBookmark(const QString &path)
{
    if (const auto bookmark = FolderBookmark::create(path, nullptr)) {
        UserDefaults::setValue(bookmarkKey, *bookmark);
        UserDefaults::sync();
    }
}

void SecurityScopeManager::clearStoredFolder()
{
    UserDefaults::remove(bookmarkKey);
    UserDefaults::remove(folderPathKey);
    UserDefaults::sync();
}

void SecurityScopeManager::publishFolder(const QUrl &folderUrl)
{
    m_musicFolderURL = folderUrl;
    emit musicFolderURLChanged();
}

bool SecurityScopeManager::hasAccess(const QUrl &fileUrl) const
{
    const QString filePath = pathOf(fileUrl);
    if (!m_musicFolderURL.isEmpty() && isInside(filePath, pathOf(m_musicFolderURL)))
        return true;
    return QFileInfo(filePath).isReadable();
}

bool SecurityScopeManager::startAccessing(const QUrl &url)
{
    QMutexLocker locker(&m_lock);
    if (m_accessedURLs.contains(url))
        return true;
    const bool granted = FolderBookmark::startAccess(pathOf(url));
    if (granted)
        m_accessedURLs.insert(url);
    return granted;
}

void SecurityScopeManager::stopAccessing(const QUrl &url)
{
    QMutexLocker locker(&m_lock);
    if (!m_accessedURLs.remove(url))
        return;
    FolderBookmark::stopAccess(pathOf(url));
    Console::printLine(QStringLiteral("[Security] Stopped accessing: ") + pathOf(url));
}

void SecurityScopeManager::stopAccessingAll()
{
    QMutexLocker locker(&m_lock);
    for (const QUrl &url : std::as_const(m_accessedURLs))
        FolderBookmark::stopAccess(pathOf(url));
    m_accessedURLs.clear();
}

QSet<QUrl> SecurityScopeManager::accessedURLs() const
{
    QMutexLocker locker(&m_lock);
    return m_accessedURLs;
}
