/*
 * Keeps one AppSettings in memory, fills it from the JSON document at construction and writes it
 * back only in saveSettings. Every mutation, loading included, goes through change, which applies
 * a lambda and then emits settingsChanged.
 */
#include "AppSettingsManager.h"

#include "Console.h"

AppSettingsManager &AppSettingsManager::shared()
{
    // Built on the first call and loaded from disk at that moment; C++ runs this first
    // construction once even with concurrent callers.
    static AppSettingsManager instance;
    return instance;
}

AppSettingsManager::AppSettingsManager(QObject *parent)
    : QObject(parent),
      m_document(fileName, {QStringLiteral("Settings file not found, using defaults"),
                            QStringLiteral("Failed to load settings: "), QStringLiteral("Failed to save settings: ")})
{
    loadSettings();
}

template <typename Change>
void AppSettingsManager::change(Change &&apply)
{
    // The field changes before the signal, so listeners already read the new value.
    apply(m_settings);
    emit settingsChanged();
}

void AppSettingsManager::setSettings(const AppSettings &settings)
{
    change([&](AppSettings &s) { s = settings; });
}

void AppSettingsManager::setSelectedThemeId(const QString &name)
{
    change([&](AppSettings &s) { s.selectedThemeId = name; });
}

void AppSettingsManager::setPlayMode(const QString &playMode)
{
    change([&](AppSettings &s) { s.playMode = playMode; });
}

void AppSettingsManager::setLastPlayedSongPath(const std::optional<QString> &path)
{
    change([&](AppSettings &s) { s.lastPlayedSongPath = path; });
}

void AppSettingsManager::setLastPlayedPosition(double seconds)
{
    change([&](AppSettings &s) { s.lastPlayedPosition = seconds; });
}

void AppSettingsManager::setVolume(float volume)
{
    change([&](AppSettings &s) { s.volume = volume; });
}

void AppSettingsManager::loadSettings()
{
    // Decoded settings reach m_settings through setSettings, so a successful load emits
    // settingsChanged. AppSettings() is handed over as the fallback value.
    const auto result = m_document.loadValue(
        &AppSettings::decode, [this](const AppSettings &settings) { setSettings(settings); }, AppSettings());
    if (result == JsonStoreDocument::LoadResult::Loaded)
        Console::printLine(QStringLiteral("Successfully loaded settings"));
}

bool AppSettingsManager::saveSettings()
{
    const bool saved = m_document.save([this](QString *error) { return m_settings.encode(error); });
    if (saved)
        Console::printLine(QStringLiteral("Successfully saved settings"));
    return saved;
}

void AppSettingsManager::resetToDefaults()
{
    // Memory is reset and signalled before the write, so a failed save still leaves the defaults
    // in place, only without the closing message.
    setSettings(AppSettings());
    if (saveSettings())
        Console::printLine(QStringLiteral("Settings reset to default"));
}
