#pragma once

#include "AppSettings.h"
#include "JsonStoreDocument.h"

#include <QObject>

// The settings store: holds AppSettings, loaded once from "AppSettings.json" when the store is
// made. Callers change the field they own and then call saveSettings; the store never saves by
// itself.
class AppSettingsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppSettings settings READ settings NOTIFY settingsChanged)

public:
    static inline const QString fileName = QStringLiteral("AppSettings.json");

    static AppSettingsManager &shared();

    // Starts from the defaults and loads the document.
    explicit AppSettingsManager(QObject *parent = nullptr);

    const AppSettings &settings() const { return m_settings; }
    void setSettings(const AppSettings &settings);

    // Each setter announces a change, even when the value is the one already held.
    void setSelectedThemeId(const QString &name);
    void setPlayMode(const QString &playMode);
    void setLastPlayedSongPath(const std::optional<QString> &path);
    void setLastPlayedPosition(double seconds);
    void setVolume(float volume);

    QString settingsFilePath() const { return m_document.path(); }

    // Writes the whole settings document; answers whether it was written.
    Q_INVOKABLE bool saveSettings();
    // Back to the defaults, saved.
    Q_INVOKABLE void resetToDefaults();

signals:
    void settingsChanged();

private:
    void loadSettings();
    template <typename Change>
    void change(Change &&apply);

    JsonStoreDocument m_document;
    AppSettings m_settings;
};
