#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The interface language (English or Simplified Chinese): chosen at start from the saved
// "AppLanguage" or the system's preferred languages, saved on every change, and used to look texts
// up by key in the string tables ":/i18n/<code>.json".
class LocalizationManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentLanguage READ currentLanguage NOTIFY currentLanguageChanged)

public:
    enum class Language { english, simplifiedChinese };
    Q_ENUM(Language)

    static inline const QString languageKey = QStringLiteral("AppLanguage");
    static inline const QString preferredLanguagesKey = QStringLiteral("AppleLanguages");

    static QList<Language> allLanguages() { return {Language::english, Language::simplifiedChinese}; }
    static QString rawValue(Language language);
    static QString displayName(Language language);
    // Exactly "en" or "zh-Hans"; anything else gives nothing.
    static std::optional<Language> languageFromRawValue(const QString &code);

    // "zh-Hans" when the first preferred language begins with "zh", else "en".
    static QString languageForPreferredLanguages(const QStringList &preferredLanguages);
    static QStringList systemPreferredLanguages();

    using StringTable = QHash<QString, QString>;
    // The string table of a language code, parsed once; null when the code has no table or is not
    // shaped like a language code (so a saved value can never name another resource).
    static const StringTable *stringTable(const QString &code);

    static LocalizationManager &shared();

    // Takes the saved language, or derives one from the preferred languages, and applies it.
    explicit LocalizationManager(const QStringList &preferredLanguages = systemPreferredLanguages(),
                                 QObject *parent = nullptr);

    QString currentLanguage() const { return m_currentLanguage; }

    // Publishes and saves the code (any text is accepted) and prints it; also when it is current.
    Q_INVOKABLE void setLanguage(const QString &code);

    // The key's text in the current language's table; a language without a table of its own uses
    // the English one; a missing key yields the key.
    Q_INVOKABLE QString localizedString(const QString &key) const;

    // The language codes and labels the settings screen offers, in order.
    Q_INVOKABLE QStringList languageCodes() const;
    Q_INVOKABLE QString languageDisplayName(const QString &code) const;

signals:
    void currentLanguageChanged();

private:
    QString m_currentLanguage;
};
