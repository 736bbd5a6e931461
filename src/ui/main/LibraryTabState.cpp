/*
 * Derives a library tab's state from the data manager's folder path, loading flag and song or
 * album list, and words the empty-state texts through the localization manager. Every input
 * change, from the setters or the data manager's signals, ends in the single changed signal, so
 * the view rereads all derived properties at once. Nothing is cached: each getter recomputes
 * state().
 */
#include "LibraryTabState.h"

#include "DataManager.h"
#include "LanguageFollower.h"
#include "LocalizationManager.h"

// Example: a folder set, an empty list and the cache still loading give Loading; the same once
// loading ends gives EmptyFolder.
LibraryTabState::State LibraryTabState::stateFor(bool hasFolder, bool hasItems, bool isLoadingCache)
{
    if (!hasFolder)
        return NoFolder;
    if (hasItems)
        return HasContent;
    return isLoadingCache ? Loading : EmptyFolder;
}

LibraryTabState::LibraryTabState(QObject *parent) : QObject(parent) {}

void LibraryTabState::setDataManager(DataManager *dataManager)
{
    // Setting the same manager again returns early, so connections are never made twice.
    if (dataManager == m_dataManager)
        return;
    // Drops every connection from the old manager to this object, so its signals stop emitting
    // changed here.
    if (m_dataManager)
        disconnect(m_dataManager, nullptr, this, nullptr);
    m_dataManager = dataManager;
    // Any of these four signals can change the state or which list is empty, so each one
    // re-announces changed.
    if (m_dataManager) {
        connect(m_dataManager, &DataManager::musicFolderPathChanged, this, &LibraryTabState::changed);
        connect(m_dataManager, &DataManager::isLoadingCacheChanged, this, &LibraryTabState::changed);
        connect(m_dataManager, &DataManager::loadedSongsChanged, this, &LibraryTabState::changed);
        connect(m_dataManager, &DataManager::loadedAlbumsChanged, this, &LibraryTabState::changed);
    }
    emit dataManagerChanged();
    emit changed();
}

void LibraryTabState::setLocalization(LocalizationManager *localization)
{
    // When followLanguage returns false, nothing is emitted.
    if (!followLanguage(m_localization, localization, this, &LibraryTabState::changed))
        return;
    emit localizationChanged();
    emit changed();
}

void LibraryTabState::setContent(Content content)
{
    if (content == m_content)
        return;
    m_content = content;
    emit changed();
}

LibraryTabState::State LibraryTabState::state() const
{
    // Without a data manager (not set yet, or destroyed, since the pointer is a QPointer) the tab
    // shows neither content nor a message.
    if (!m_dataManager)
        return Loading;
    // Only the list for the current tab counts: an albums tab whose library has songs but no
    // albums reads as empty.
    const bool hasItems = m_content == Albums ? !m_dataManager->loadedAlbums().isEmpty()
                                              : !m_dataManager->loadedSongs().isEmpty();
    return stateFor(m_dataManager->musicFolderPath().has_value(), hasItems, m_dataManager->isLoadingCache());
}

bool LibraryTabState::showsMessage() const
{
    const State current = state();
    return current == NoFolder || current == EmptyFolder;
}

// Loading and HasContent give an empty icon, title and message, matching showsMessage being false.
QString LibraryTabState::iconName() const
{
    switch (state()) {
    case NoFolder: return QStringLiteral("folder");
    case EmptyFolder: return QStringLiteral("music.note.list");
    default: return {};
    }
}

QString LibraryTabState::title() const
{
    switch (state()) {
    case NoFolder: return text(QStringLiteral("no_folder_selected"));
    case EmptyFolder: return text(QStringLiteral("empty_folder"));
    default: return {};
    }
}

QString LibraryTabState::message() const
{
    switch (state()) {
    case NoFolder: return text(QStringLiteral("no_folder_message"));
    case EmptyFolder: return text(QStringLiteral("empty_folder_message"));
    default: return {};
    }
}

QString LibraryTabState::text(const QString &key) const
{
    // Without localization the key itself is shown, e.g. "no_folder_selected".
    return m_localization ? m_localization->localizedString(key) : key;
}
