/*
 * Picks, stores and applies the interface language, and looks up its texts. The constructor starts
 * from a saved string value or derives a code from the preferred languages, and hands it to
 * setLanguage, which publishes it, writes it under two keys, syncs the defaults and prints it.
 * localizedString reaches the tables through stringTable. That function checks the code's shape,
 * then loads ":/i18n/<code>.json" once per code under a mutex. Each outcome is cached, so a table
 * that failed to load is not tried again.
 */
#include "LocalizationManager.h"

#include "Console.h"
#include "JsonSupport.h"
#include "UserDefaults.h"

#include <QFile>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>

namespace {
const QString englishCode = QStringLiteral("en");
const QString simplifiedChineseCode = QStringLiteral("zh-Hans");

// Only text shaped like a language code ("en", "zh-Hans", "pt-BR") may select a table; anything
// else read from the user defaults must never be able to name another resource.
bool looksLikeLanguageCode(const QString &code)
{
    // Two or three letters, then any number of hyphenated subtags of two to eight letters or
    // digits. "/" and "." match nothing here, so a code such as "../x" is rejected before any
    // resource name is built.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$"));
    return pattern.match(code).hasMatch();
}

using StringTable = LocalizationManager::StringTable;

std::optional<StringTable> loadTable(const QString &code)
{
    QFile file(QStringLiteral(":/i18n/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A null error pointer because a malformed table only needs to read as absent. A non-string
    // value reads as empty text through toString().
    const auto object = JsonDocumentFile::parseObject(file.readAll(), nullptr);
    if (!object)
        return std::nullopt;
    StringTable table;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

} // namespace

// The tables are compiled-in resources that never change, so each is parsed once.
const LocalizationManager::StringTable *LocalizationManager::stringTable(const QString &code)
{
    static QMutex mutex;
    static QHash<QString, std::optional<StringTable>> tables;
    // The shape check runs before the lock, so rejected codes never touch the cache.
    if (!looksLikeLanguageCode(code))
        return nullptr;
    QMutexLocker locker(&mutex);
    auto it = tables.find(code);
    if (it == tables.end())
        it = tables.insert(code, loadTable(code));
    return it->has_value() ? &it->value() : nullptr;
}

QString LocalizationManager::rawValue(Language language)
{
    // Any value other than english maps to "zh-Hans".
    return language == Language::english ? englishCode : simplifiedChineseCode;
}

QString LocalizationManager::displayName(Language language)
{
    return language == Language::english ? QStringLiteral("English") : QStringLiteral("简体中文");
}

std::optional<LocalizationManager::Language> LocalizationManager::languageFromRawValue(const QString &code)
{
    for (Language language : allLanguages()) {
        if (rawValue(language) == code)
            return language;
    }
    return std::nullopt;
}

QString LocalizationManager::languageForPreferredLanguages(const QStringList &preferredLanguages)
{
    // Only the first entry counts: ["zh-TW", "en"] gives "zh-Hans", ["en-US", "zh-Hans"] gives
    // "en", and an empty list gives "en".
    const QString first = preferredLanguages.isEmpty() ? englishCode : preferredLanguages.first();
    return first.startsWith(QStringLiteral("zh")) ? simplifiedChineseCode : englishCode;
}

QStringList LocalizationManager::systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

LocalizationManager &LocalizationManager::shared()
{
    static LocalizationManager instance;
    return instance;
}

LocalizationManager::LocalizationManager(const QStringList &preferredLanguages, QObject *parent) : QObject(parent)
{
    const QVariant saved = UserDefaults::value(languageKey);
    // Only a value stored as a string is used; any other type falls back to the derived code. A
    // saved string is not checked against known codes, so "fr" stays current and lookups fall back
    // to English.
    const QString initial = saved.typeId() == QMetaType::QString
                                ? saved.toString()
                                : languageForPreferredLanguages(preferredLanguages);
    // The constructor also saves the language on every start. Its signal reaches no receiver,
    // since none can be connected yet.
    setLanguage(initial);
}

void LocalizationManager::setLanguage(const QString &code)
{
    m_currentLanguage = code;
    emit currentLanguageChanged();
    UserDefaults::setValue(languageKey, code);
    // The preferred-languages key is overwritten with a one-item list holding just this code.
    UserDefaults::setValue(preferredLanguagesKey, QStringList{code});
    UserDefaults::sync();
    Console::printLine(QStringLiteral("Language set to: ") + code);
}

QString LocalizationManager::localizedString(const QString &key) const
{
    const StringTable *table = stringTable(m_currentLanguage);
    if (!table)
        table = stringTable(englishCode);
    if (!table)
        return key;
    return table->value(key, key);
}

QStringList LocalizationManager::languageCodes() const
{
    QStringList codes;
    for (Language language : allLanguages())
        codes.append(rawValue(language));
    return codes;
}

QString LocalizationManager::languageDisplayName(const QString &code) const
{
    const auto language = languageFromRawValue(code);
    // A code other than "en" or "zh-Hans" gives empty text.
    return language ? displayName(*language) : QString();
}
