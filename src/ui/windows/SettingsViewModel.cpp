/*
 * Feeds the settings screen from the library manager and a language store. The library-facing
 * properties are all recomputed from the manager at each read; its change signals are funnelled
 * through scheduleRedraw into one queued libraryChanged. The language store, the shared one unless
 * another is set, drives the texts and the language menu, and a language change also redraws the
 * library figures. A chosen folder is first handed to the manager, then scanned from the event
 * loop.
 */
#include "SettingsViewModel.h"

#include "Console.h"
#include "DataManager.h"
#include "LastScanTime.h"
#include "LocalizationManager.h"
#include "RelativeTimeText.h"

SettingsViewModel::SettingsViewModel(QObject *parent) : QObject(parent)
{
    // The screen's icons live beside the main window's, where the icon provider looks.
    static const bool iconsRegistered = [] {
        Q_INIT_RESOURCE(windows_icons);
        return true;
    }();
    Q_UNUSED(iconsRegistered);
    // m_localization is still null, so the early return in setLocalization is skipped and the
    // model binds to the shared store and announces its first texts.
    setLocalization(nullptr);
}

void SettingsViewModel::setDataManager(DataManager *dataManager)
{
    if (m_dataManager == dataManager)
        return;
    if (m_dataManager)
        disconnect(m_dataManager, nullptr, this, nullptr);
    m_dataManager = dataManager;
    if (dataManager) {
        for (auto change : {&DataManager::scanStatusChanged, &DataManager::scanProgressChanged,
                            &DataManager::loadedSongsChanged, &DataManager::loadedAlbumsChanged,
                            &DataManager::musicFolderPathChanged, &DataManager::libraryChanged})
            connect(dataManager, change, this, &SettingsViewModel::scheduleRedraw);
    }
    emit dataManagerChanged();
    // Every library property depends on the manager, so all of them are announced at once.
    emit libraryChanged();
}

void SettingsViewModel::scheduleRedraw()
{
    // While one redraw is queued, further signals add nothing: a scan that reports status,
    // progress and songs in one pass of the event loop yields one libraryChanged, emitted after
    // them all.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_redrawPending = false;
            emit libraryChanged();
        },
        Qt::QueuedConnection);
}

LocalizationManager *SettingsViewModel::localization() const
{
    return m_localization ? m_localization.data() : &LocalizationManager::shared();
}

void SettingsViewModel::setLocalization(LocalizationManager *localization)
{
    // Only a repeat of the same non-null store is ignored; passing null again rebinds to the
    // shared store.
    if (m_localization && m_localization == localization)
        return;
    // Only one store at a time may drive the texts, so the old language connection goes before the
    // new one is made.
    disconnect(m_languageConnection);
    m_localization = localization;
    // The resolved store, so the menu and the texts follow the same one.
    m_languages.setLocalization(this->localization());
    // A language change redraws every text, the refresh label and the last-scan time included.
    m_languageConnection = connect(this->localization(), &LocalizationManager::currentLanguageChanged, this, [this] {
        emit textsChanged();
        emit libraryChanged();
    });
    emit localizationChanged();
    emit textsChanged();
    emit libraryChanged();
}

QString SettingsViewModel::text(const QString &key) const { return localization()->localizedString(key); }

QString SettingsViewModel::currentLanguageName() const
{
    const auto language = LocalizationManager::languageFromRawValue(localization()->currentLanguage());
    // An unknown language code is named as English.
    return LocalizationManager::displayName(language.value_or(LocalizationManager::Language::english));
}

bool SettingsViewModel::hasFolder() const { return m_dataManager && m_dataManager->hasMusicFolder(); }

QString SettingsViewModel::folderText() const
{
    return hasFolder() ? m_dataManager->musicFolderPathText() : text(QStringLiteral("no_folder_selected"));
}

bool SettingsViewModel::selectFolderEnabled() const
{
    // Choosing a folder is barred only while a scan runs; without a manager it stays allowed.
    return !m_dataManager || m_dataManager->scanStatusKind() != ScanStatus::Scanning;
}

LibraryRefreshState SettingsViewModel::refreshButton() const
{
    if (!m_dataManager)
        return LibraryRefreshState::forScan(ScanStatus::Idle, 0, 0, false);
    return LibraryRefreshState::forScan(m_dataManager->scanStatusKind(), m_dataManager->scanProgress(),
                                        m_dataManager->loadedSongs().size(), m_dataManager->hasMusicFolder());
}

SettingsViewModel::RefreshState SettingsViewModel::refreshState() const
{
    switch (refreshButton().label) {
    case LibraryRefreshState::Label::Scanning:
        return RefreshScanning;
    case LibraryRefreshState::Label::Completed:
        return RefreshCompleted;
    case LibraryRefreshState::Label::Refresh:
        break;
    }
    // The Refresh label maps to the idle state.
    return RefreshIdle;
}

QString SettingsViewModel::refreshText() const
{
    return refreshButton().text([this](const QString &key) { return text(key); });
}

QString SettingsViewModel::songCountText() const
{
    return QString::number(m_dataManager ? m_dataManager->loadedSongs().size() : 0);
}

QString SettingsViewModel::albumCountText() const
{
    return QString::number(m_dataManager ? m_dataManager->loadedAlbums().size() : 0);
}

bool SettingsViewModel::hasLastScan() const { return LastScanTime::stored().has_value(); }

QString SettingsViewModel::lastScanText() const
{
    const auto moment = LastScanTime::stored();
    if (!moment)
        return {};
    // The phrase's language follows the current language code; the stored moment is measured
    // against the current UTC time.
    return RelativeTimeText::abbreviated(*moment, QDateTime::currentDateTimeUtc(), localization()->currentLanguage());
}

void SettingsViewModel::selectLanguage(const QString &code) { localization()->setLanguage(code); }

void SettingsViewModel::folderChosen(const QUrl &folder)
{
    if (folder.isEmpty() || !m_dataManager)
        return;
    // A failure is printed and stops here; no scan starts.
    if (const auto error = m_dataManager->setMusicFolder(folder)) {
        Console::printLine(QStringLiteral("Error setting folder access: ") + error->errorDescription());
        return;
    }
    // Queued behind the library manager's own update of its folder path, so the scan reads the
    // new folder; it is not tied to this screen and goes on when the sheet closes.
    DataManager *dataManager = m_dataManager;
    // The call is posted to the manager and captures only it, so it runs after this model is gone
    // but is dropped with the manager if that is destroyed first.
    QMetaObject::invokeMethod(dataManager, [dataManager] { scanChosenFolder(dataManager); }, Qt::QueuedConnection);
}

void SettingsViewModel::scanChosenFolder(DataManager *dataManager)
{
    dataManager->scanMusicFolder([](const std::optional<MusicScanError> &error) {
        if (error)
            Console::printLine(QStringLiteral("Error scanning music folder: ") + error->errorDescription());
    });
}

void SettingsViewModel::refreshLibrary()
{
    // Without a manager the button does nothing.
    if (m_dataManager)
        m_dataManager->forceRefresh();
}
