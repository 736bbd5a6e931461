/*
 * Reveals a file with an asynchronous ShowItems call on the given bus. It falls back to opening
 * the file's folder when the bus is not connected or when the call ends in an error.
 */
#include "FileManagerReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileManagerReveal {

void showItem(const QString &path, const QDBusConnection &bus)
{
    if (!bus.isConnected()) {
        openContainingFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("ShowItems"));
    // The item as a file URL, and no startup-notification id.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The lambda captures the path by value because showItem has already returned when the reply
    // arrives, and the watcher deletes itself after handling it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher *finished) {
        if (finished->isError())
            openContainingFolder(path);
        finished->deleteLater();
    });
}

void openContainingFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace FileManagerReveal
