#pragma once

#include "AppTheme.h"

#include <QObject>
#include <QStringList>

class AppSettingsManager;

// Holds the theme the interface is drawn in. It starts from the saved choice (the theme's name in
// the settings' selectedThemeId) and saves a new choice there. Not shared: the application keeps
// one, and each song-information window makes its own, which never hears of later choices.
class ThemeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppTheme currentTheme READ currentTheme WRITE setCurrentTheme NOTIFY currentThemeChanged)
    Q_PROPERTY(int currentThemeIndex READ currentThemeIndex NOTIFY currentThemeChanged)
    Q_PROPERTY(QStringList themeNames READ themeNames CONSTANT)

public:
    // Starts on the default theme, then applies the saved choice.
    explicit ThemeManager(QObject *parent = nullptr);
    ThemeManager(AppSettingsManager &settingsManager, QObject *parent = nullptr);

    const AppTheme &currentTheme() const { return m_currentTheme; }
    // Replaces the theme in use without saving anything.
    void setCurrentTheme(const AppTheme &theme);

    // The first built-in theme whose name equals the saved choice exactly; none leaves the theme as it is.
    void loadSavedTheme();
    // Makes the theme current and saves its name as the choice.
    Q_INVOKABLE void setTheme(const AppTheme &theme);

    // For the theme menu: the built-in themes' names in order, the entry that equals the current
    // theme (-1 when none does), and choosing an entry.
    QStringList themeNames() const;
    int currentThemeIndex() const;
    Q_INVOKABLE void setThemeAt(int index);
    Q_INVOKABLE AppTheme themeAt(int index) const;

signals:
    void currentThemeChanged();

private:
    AppSettingsManager &m_settingsManager;
    AppTheme m_currentTheme;
};
