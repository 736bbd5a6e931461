#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>

// The user's lasting preferences and where listening stopped; the fields are the keys of
// "AppSettings.json". Nothing is checked: any text, position or volume is kept as given.
struct AppSettings
{
    Q_GADGET
    Q_PROPERTY(QString selectedThemeId MEMBER selectedThemeId)
    Q_PROPERTY(QString playMode MEMBER playMode)
    Q_PROPERTY(bool hasLastPlayedSongPath READ hasLastPlayedSongPath)
    Q_PROPERTY(QString lastPlayedSongPath READ lastPlayedSongPathText)
    Q_PROPERTY(double lastPlayedPosition MEMBER lastPlayedPosition)
    Q_PROPERTY(float volume MEMBER volume)
    Q_PROPERTY(QString selectedTab MEMBER selectedTab)

public:
    QString selectedThemeId = QStringLiteral("Forest"); // a theme's name
    QString playMode = QStringLiteral("sequence");      // "sequence", "singleLoop" or "shuffle"
    std::optional<QString> lastPlayedSongPath;
    double lastPlayedPosition = 0; // seconds
    float volume = 0.7f;
    QString selectedTab = QStringLiteral("Songs"); // carried along, read by nobody

    bool hasLastPlayedSongPath() const { return lastPlayedSongPath.has_value(); }
    QString lastPlayedSongPathText() const { return lastPlayedSongPath.value_or(QString()); }

    // Fails (filling *error) when a number is not finite.
    std::optional<QByteArray> encode(QString *error) const;
    // Every key but lastPlayedSongPath is required; unknown keys are ignored.
    static std::optional<AppSettings> decode(const QByteArray &bytes, QString *error);

    friend bool operator==(const AppSettings &, const AppSettings &) = default;
};

Q_DECLARE_METATYPE(AppSettings)
