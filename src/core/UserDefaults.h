#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

// The app's small key-value settings, kept in a QSettings file.
// The app's user defaults: small values that live outside the documents folder, in
// $XDG_CONFIG_HOME/Quavermill/Quavermill.conf ("MusicFolderBookmark", "AppLanguage", ...).
namespace UserDefaults {

QVariant value(const QString &key, const QVariant &fallback = {});
bool contains(const QString &key);
void setValue(const QString &key, const QVariant &value);
void remove(const QString &key);
// Removes the app's whole domain.
void clearDomain();
void sync();

} // namespace UserDefaults
