/*
 * Supplies the favourites tab's empty-state texts from the localisation manager and announces them
 * again when the manager or its language changes.
 */
#include "FavoritesTabState.h"

#include "LanguageFollower.h"

FavoritesTabState::FavoritesTabState(QObject *parent) : QObject(parent) {}

void FavoritesTabState::setLocalization(LocalizationManager *localization)
{
    // Emitted only when the manager really changed.
    if (followLanguage(m_localization, localization, this, &FavoritesTabState::textsChanged))
        emit textsChanged();
}

QString FavoritesTabState::emptyTitle() const { return text(QStringLiteral("favorites_empty_title")); }

QString FavoritesTabState::emptyMessage() const { return text(QStringLiteral("favorites_empty_message")); }

QString FavoritesTabState::text(const QString &key) const
{
    // Without a manager the key itself shows.
    return m_localization ? m_localization->localizedString(key) : key;
}
