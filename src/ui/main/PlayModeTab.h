#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Which library tab the main window shows (songs, albums, favourites, statistics).
// The main window's tabs, in the order the tab bar shows them. The raw texts are the values
// other parts of the app store ("Songs", ...).
namespace PlayModeTab {
Q_NAMESPACE
QML_NAMED_ELEMENT(PlayModeTab)

enum Tab { Songs, Albums, Favorites, Statistics };
Q_ENUM_NS(Tab)

QList<Tab> allCases();
QString rawValue(Tab tab);
// Exactly the four raw texts, case-sensitive; anything else is no tab.
std::optional<Tab> fromRawValue(const QString &raw);
// The string-table key of the tab's title: "tab_songs", ...
QString titleKey(Tab tab);

} // namespace PlayModeTab
