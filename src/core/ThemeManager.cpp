/*
 * Keeps the current AppTheme and ties it to the settings' selectedThemeId. Construction applies
 * the saved name, setTheme changes the theme and saves it at once, and the index methods map the
 * theme menu onto AppTheme::builtInThemes() in list order.
 */
#include "ThemeManager.h"

#include "AppSettingsManager.h"

// Delegates to the constructor that takes the shared settings manager.
ThemeManager::ThemeManager(QObject *parent) : ThemeManager(AppSettingsManager::shared(), parent)
{
}

ThemeManager::ThemeManager(AppSettingsManager &settingsManager, QObject *parent)
    : QObject(parent), m_settingsManager(settingsManager), m_currentTheme(AppTheme::defaultTheme())
{
    loadSavedTheme();
}

void ThemeManager::setCurrentTheme(const AppTheme &theme)
{
    // Emits even when the theme equals the current one.
    m_currentTheme = theme;
    emit currentThemeChanged();
}

void ThemeManager::loadSavedTheme()
{
    const QString savedName = m_settingsManager.settings().selectedThemeId;
    for (const AppTheme &theme : AppTheme::builtInThemes()) {
        if (theme.name == savedName) {
            setCurrentTheme(theme);
            return;
        }
    }
}

void ThemeManager::setTheme(const AppTheme &theme)
{
    setCurrentTheme(theme);
    // Saved right away, so the choice survives a quit with no further call.
    m_settingsManager.setSelectedThemeId(theme.name);
    m_settingsManager.saveSettings();
}

QStringList ThemeManager::themeNames() const
{
    QStringList names;
    for (const AppTheme &theme : AppTheme::builtInThemes())
        names.append(theme.name);
    return names;
}

int ThemeManager::currentThemeIndex() const
{
    // Found by AppTheme equality, so a theme set through setCurrentTheme that is not built in
    // gives -1.
    return int(AppTheme::builtInThemes().indexOf(m_currentTheme));
}

void ThemeManager::setThemeAt(int index)
{
    const QList<AppTheme> &themes = AppTheme::builtInThemes();
    if (index >= 0 && index < themes.size())
        setTheme(themes.at(index));
}

AppTheme ThemeManager::themeAt(int index) const
{
    const QList<AppTheme> &themes = AppTheme::builtInThemes();
    return index >= 0 && index < themes.size() ? themes.at(index) : AppTheme::defaultTheme();
}
