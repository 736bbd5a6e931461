#include "SongsTabState.h"

#include "DataManager.h"
#include "LanguageFollower.h"
#include "LocalizationManager.h"

SongsTabState::State SongsTabState::stateFor(bool hasFolder, bool hasSongs, bool isLoadingCache)
{
    if (!hasFolder)
        return NoFolder;
    if (hasSongs)
        return Songs;
    return isLoadingCache ? Loading : EmptyFolder;
}

SongsTabState::SongsTabState(QObject *parent) : QObject(parent) {}

void SongsTabState::setDataManager(DataManager *dataManager)
{
    if (dataManager == m_dataManager)
        return;
    if (m_dataManager)
        disconnect(m_dataManager, nullptr, this, nullptr);
    m_dataManager = dataManager;
    if (m_dataManager) {
        connect(m_dataManager, &DataManager::musicFolderPathChanged, this, &SongsTabState::changed);
        connect(m_dataManager, &DataManager::isLoadingCacheChanged, this, &SongsTabState::changed);
        connect(m_dataManager, &DataManager::loadedSongsChanged, this, &SongsTabState::changed);
    }
    emit dataManagerChanged();
    emit changed();
}

void SongsTabState::setLocalization(LocalizationManager *localization)
{
    if (!followLanguage(m_localization, localization, this, &SongsTabState::changed))
        return;
    emit localizationChanged();
    emit changed();
}

SongsTabState::State SongsTabState::state() const
{
    if (!m_dataManager)
        return Loading;
    return stateFor(m_dataManager->musicFolderPath().has_value(), !m_dataManager->loadedSongs().isEmpty(),
                    m_dataManager->isLoadingCache());
}

bool SongsTabState::showsMessage() const
{
    const State current = state();
    return current == NoFolder || current == EmptyFolder;
}

QString SongsTabState::iconName() const
{
    switch (state()) {
    case NoFolder: return QStringLiteral("folder");
    case EmptyFolder: return QStringLiteral("music.note.list");
    default: return {};
    }
}

QString SongsTabState::title() const
{
    switch (state()) {
    case NoFolder: return text(QStringLiteral("no_folder_selected"));
    case EmptyFolder: return text(QStringLiteral("empty_folder"));
    default: return {};
    }
}

QString SongsTabState::message() const
{
    switch (state()) {
    case NoFolder: return text(QStringLiteral("no_folder_message"));
    case EmptyFolder: return text(QStringLiteral("empty_folder_message"));
    default: return {};
    }
}

QString SongsTabState::text(const QString &key) const
{
    return m_localization ? m_localization->localizedString(key) : key;
}
