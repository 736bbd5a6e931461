/*
 * Lists the languages fixed at construction; the only data that changes is the in-use mark.
 * languageChanged stores the mark in m_markedRow and recomputes it when the followed localization
 * changes language or is replaced. Only the rows whose mark moved are signalled.
 */
#include "LanguageListModel.h"

#include "LanguageFollower.h"

#include <optional>
#include <utility>

LanguageListModel::LanguageListModel(QObject *parent)
    : QAbstractListModel(parent), m_languages(LocalizationManager::allLanguages())
{
}

void LanguageListModel::setLocalization(LocalizationManager *localization)
{
    if (followLanguage(m_localization, localization, this, &LanguageListModel::languageChanged))
        languageChanged();
}

int LanguageListModel::rowInUse() const
{
    const auto language = m_localization ? LocalizationManager::languageFromRawValue(m_localization->currentLanguage())
                                         : std::nullopt;
    return language ? int(m_languages.indexOf(*language)) : -1;
}

void LanguageListModel::languageChanged()
{
    // For example, a switch from row 2 to row 5 signals rows 2 and 5 only. A -1 on either side,
    // from an unknown language or no localization, is skipped.
    const int previous = std::exchange(m_markedRow, rowInUse());
    if (previous == m_markedRow)
        return;
    for (const int row : {previous, m_markedRow}) {
        if (row >= 0)
            emit dataChanged(index(row), index(row), {InUseRole});
    }
}

int LanguageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_languages.size());
}

QVariant LanguageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LocalizationManager::Language language = m_languages.at(index.row());
    switch (role) {
    case CodeRole:
        return LocalizationManager::rawValue(language);
    case NameRole:
        return LocalizationManager::displayName(language);
    case InUseRole:
        // The stored row is compared here rather than a fresh lookup, so data always agrees with
        // the dataChanged signals already sent.
        return index.row() == m_markedRow;
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageListModel::roleNames() const
{
    return {{CodeRole, "languageCode"}, {NameRole, "languageName"}, {InUseRole, "inUse"}};
}
