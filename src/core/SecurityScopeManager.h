#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

// What a refused folder choice reports.
struct SecurityScopeError
{
    QString domain;
    int code = 0;
    QString localizedDescription;
};

// Keeps the access to the music folder across launches. The folder is kept as a bookmark (our
// own small JSON record of path, device and inode) in the user defaults, restored when the
// manager is made, and published as musicFolderURL; "access" means a readable directory. The
// folder is known by its path: one mounted again under new device or inode numbers is restored
// and its bookmark renewed. A bookmark that cannot be read or is refused access is forgotten; one
// whose folder is absent, or stands empty under new numbers (a mount point whose drive is out), is
// kept for the next launch. It is the only place that starts or stops folder access.
class SecurityScopeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl musicFolderURL READ musicFolderURL NOTIFY musicFolderURLChanged)

public:
    static inline const QString bookmarkKey = QStringLiteral("MusicFolderBookmark");
    static inline const QString folderPathKey = QStringLiteral("MusicFolderPath");

    // The process-wide instance, made on first use.
    static SecurityScopeManager &shared();

    // Restores the saved folder at once.
    explicit SecurityScopeManager(QObject *parent = nullptr);
    ~SecurityScopeManager() override;

    // Empty while no folder is accessible.
    QUrl musicFolderURL() const { return m_musicFolderURL; }

    // Secures the new folder, stores its bookmark and path, and publishes it from the event loop
    // (so musicFolderURL still names the previous folder when this returns). On failure fills
    // *error and leaves the previous folder, its access and the stored keys as they were.
    bool setMusicFolder(const QUrl &folderUrl, SecurityScopeError *error = nullptr);

    // True for the published folder and anything inside it; otherwise whether the file is readable.
    bool hasAccess(const QUrl &fileUrl) const;

    // True when access to the location is active afterwards.
    bool startAccessing(const QUrl &url);
    void stopAccessing(const QUrl &url);
    void stopAccessingAll();

    // The locations whose access this instance started and has not stopped.
    QSet<QUrl> accessedURLs() const;

signals:
    void musicFolderURLChanged();

private:
    void restoreAccess();
    void clearStoredFolder();
    void renewBookmark(const QString &path);
    void publishFolder(const QUrl &folderUrl);

    mutable QMutex m_lock; // guards m_accessedURLs only
    QSet<QUrl> m_accessedURLs;
    QUrl m_musicFolderURL;
};
