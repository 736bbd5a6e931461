/*
 * Maps each tab to the raw text other parts store and back, and derives a string-table key from
 * it. fromRawValue tries the tabs of allCases in turn, so it accepts exactly what rawValue
 * produces.
 */
#include "PlayModeTab.h"

namespace PlayModeTab {

QList<Tab> allCases() { return {Songs, Albums, Favorites, Statistics}; }

QString rawValue(Tab tab)
{
    switch (tab) {
    case Songs: return QStringLiteral("Songs");
    case Albums: return QStringLiteral("Albums");
    case Favorites: return QStringLiteral("Favorites");
    case Statistics: return QStringLiteral("Statistics");
    }
    return {};
}

std::optional<Tab> fromRawValue(const QString &raw)
{
    for (Tab tab : allCases()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

// The raw text is lower-cased first, so Favorites gives "tab_favorites".
QString titleKey(Tab tab) { return QStringLiteral("tab_") + rawValue(tab).toLower(); }

} // namespace PlayModeTab
