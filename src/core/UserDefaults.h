#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

// The app's user defaults: small values that live outside the documents folder, in
// $XDG_CONFIG_HOME/Quavermill/Quavermill.conf ("MusicFolderBookmark", "AppLanguage", ...). When
// something other than a regular file stands at that path (a FIFO would block every read), the
// values are kept in a private file for this run only, and a console line says so.
namespace UserDefaults {

QVariant value(const QString &key, const QVariant &fallback = {});
bool contains(const QString &key);
void setValue(const QString &key, const QVariant &value);
void remove(const QString &key);
// Removes the app's whole domain.
void clearDomain();
void sync();
// Where the values are kept.
QString filePath();

} // namespace UserDefaults
