/*
 * Builds the tab titles in PlayModeTab order, translated through the LocalizationManager when one
 * is set.
 */
#include "TabBarModel.h"

#include "LanguageFollower.h"

#include "LocalizationManager.h"
#include "PlayModeTab.h"

TabBarModel::TabBarModel(QObject *parent) : QObject(parent) {}

void TabBarModel::setLocalization(LocalizationManager *localization)
{
    // followLanguage is given titlesChanged as its handler; when it returns false, neither signal
    // is emitted.
    if (!followLanguage(m_localization, localization, this, &TabBarModel::titlesChanged))
        return;
    emit localizationChanged();
    emit titlesChanged();
}

QStringList TabBarModel::titles() const
{
    QStringList titles;
    // Without a manager each title is its raw string-table key.
    for (PlayModeTab::Tab tab : PlayModeTab::allCases())
        titles << (m_localization ? m_localization->localizedString(PlayModeTab::titleKey(tab)) : PlayModeTab::titleKey(tab));
    return titles;
}
