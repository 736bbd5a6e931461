/*
 * Tests LocalizationManager: how the language is chosen on first start from a list of preferred
 * languages, how a saved choice is kept and written back, and how lookups fall back when a table
 * or key is missing. Each manager is built through makeStore with a preferred list and an optional
 * list that captures its console lines. init clears user defaults before every test, so each one
 * begins as a first start. The last test reads the bundled JSON tables directly and checks that
 * their keys match.
 */
#include "CoreTestSupport.h"
#include "LocalizationManager.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class LocalizationTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;

    // Lines from the manager go into the given list, or nowhere when it is null.
    static std::unique_ptr<LocalizationManager> make(const QStringList &preferred, QStringList *lines = nullptr)
    {
        return makeStore<LocalizationManager>(lines, preferred);
    }

    static QJsonObject table(const QString &code)
    {
        // Reads a bundled table from resources; a table that cannot be opened or parsed yields an
        // empty object.
        QFile file(QStringLiteral(":/i18n/%1.json").arg(code));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void init() { UserDefaults::clearDomain(); }

    void firstStartDerivesTheLanguage_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("language");
        // Only the first preferred entry decides: any entry starting with "zh" picks simplified
        // Chinese, traditional included, while German first gives English even with Chinese
        // second.
        QTest::newRow("traditional Chinese first") << QStringList{u"zh-Hant-TW"_s, u"en-US"_s} << "zh-Hans";
        QTest::newRow("simplified Chinese") << QStringList{u"zh-Hans-CN"_s} << "zh-Hans";
        QTest::newRow("German first") << QStringList{u"de-DE"_s, u"zh-Hans-CN"_s} << "en";
        // The match is case sensitive, so "ZH-CN" falls through to English, as does an empty list.
        QTest::newRow("prefix is case-sensitive") << QStringList{u"ZH-CN"_s} << "en";
        QTest::newRow("no preference") << QStringList() << "en";
    }
    void firstStartDerivesTheLanguage()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, language);
        QStringList lines;
        auto manager = make(preferred, &lines);
        QCOMPARE(manager->currentLanguage(), language);
        // A first start prints one line and saves both the language and a one-item preferred list.
        QCOMPARE(lines, QStringList{QStringLiteral("Language set to: ") + language});
        QCOMPARE(UserDefaults::value(LocalizationManager::languageKey).toString(), language);
        QCOMPARE(UserDefaults::value(LocalizationManager::preferredLanguagesKey).toStringList(), QStringList{language});
    }

    void savedLanguageWinsAndIsWrittenBack()
    {
        // A saved code with no table is still used as the language and saved back as the preferred
        // list.
        UserDefaults::setValue(LocalizationManager::languageKey, QStringLiteral("fr"));
        auto manager = make({QStringLiteral("zh-Hans-CN")});
        QCOMPARE(manager->currentLanguage(), QStringLiteral("fr"));
        QCOMPARE(UserDefaults::value(LocalizationManager::preferredLanguagesKey).toStringList(), QStringList{u"fr"_s});
        // No table of its own: the default table answers.
        QCOMPARE(manager->localizedString(QStringLiteral("tab_songs")), QStringLiteral("Songs"));
    }

    void lookupFollowsTheLanguage()
    {
        auto manager = make({QStringLiteral("en-GB")});
        QCOMPARE(manager->localizedString(QStringLiteral("about_app")), QStringLiteral("About Quavermill"));
        QSignalSpy changed(manager.get(), &LocalizationManager::currentLanguageChanged);
        // The console lines are only swallowed here; switching must emit the change signal exactly
        // once.
        ConsoleCapture::linesOf([&] { manager->setLanguage(QStringLiteral("zh-Hans")); });
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager->localizedString(QStringLiteral("tab_songs")), QStringLiteral("歌曲"));
        // A key missing from every table comes back as the key itself.
        QCOMPARE(manager->localizedString(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    }

    void settingTheCurrentLanguageStillAnnouncesAndSaves()
    {
        auto manager = make({QStringLiteral("en-US")});
        // The saved key is removed so the test can see that setting the same language saves it
        // again.
        UserDefaults::remove(LocalizationManager::languageKey);
        QSignalSpy changed(manager.get(), &LocalizationManager::currentLanguageChanged);
        QCOMPARE(ConsoleCapture::linesOf([&] { manager->setLanguage(QStringLiteral("en")); }),
                 QStringList{QStringLiteral("Language set to: en")});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(UserDefaults::value(LocalizationManager::languageKey).toString(), QStringLiteral("en"));
    }

    void savedTextThatIsNoLanguageCodeNamesNoTable_data()
    {
        QTest::addColumn<QString>("saved");
        // ":/i18n/../i18n/zh-Hans.json" would name the Chinese table.
        QTest::newRow("relative path") << "../i18n/zh-Hans";
        QTest::newRow("resource path") << ":/i18n/zh-Hans";
        QTest::newRow("empty") << "";
    }
    void savedTextThatIsNoLanguageCodeNamesNoTable()
    {
        QFETCH(QString, saved);
        // The relative path really names an existing resource, so a fallback here proves the saved
        // text was refused, not that the file was absent.
        if (saved.startsWith(QLatin1String("..")))
            QVERIFY(QFile::exists(QStringLiteral(":/i18n/%1.json").arg(saved)));
        UserDefaults::setValue(LocalizationManager::languageKey, saved);
        auto manager = make({QStringLiteral("zh-Hans-CN")});
        // Whatever text was saved stays as the current language, even an empty one, while lookups
        // fall back to English.
        QCOMPARE(manager->currentLanguage(), saved);
        QCOMPARE(manager->localizedString(QStringLiteral("tab_songs")), QStringLiteral("Songs"));
    }

    void languageCases()
    {
        using L = LocalizationManager;
        // Exactly two languages, in this order.
        QCOMPARE(L::allLanguages(), (QList<L::Language>{L::Language::english, L::Language::simplifiedChinese}));
        QCOMPARE(L::languageFromRawValue(QStringLiteral("zh-Hans")), std::optional(L::Language::simplifiedChinese));
        // "zh" alone is not a language code; only the full "zh-Hans" is.
        QVERIFY(!L::languageFromRawValue(QStringLiteral("zh")));
        QCOMPARE(L::displayName(L::Language::simplifiedChinese), QStringLiteral("简体中文"));
        QCOMPARE(L::displayName(L::Language::english), QStringLiteral("English"));
    }

    // Later work adds keys to both tables. A key missing from a table shows as itself, which only
    // reads right for a key that is already Chinese text and missing from the Chinese table.
    void tablesHoldTheSameKeys()
    {
        const QJsonObject english = table(QStringLiteral("en"));
        const QJsonObject chinese = table(QStringLiteral("zh-Hans"));
        // Guards against an empty table, which would let both loops pass without checking
        // anything.
        QVERIFY(english.size() > 50);
        for (const QString &key : chinese.keys())
            QVERIFY2(english.contains(key), qPrintable(QStringLiteral("missing from en.json: ") + key));
        for (const QString &key : english.keys()) {
            // A key holding any non-ASCII character counts as Chinese text, so it may be missing
            // from the Chinese table.
            const bool chineseKey = std::any_of(key.begin(), key.end(), [](QChar c) { return c.unicode() > 0x7F; });
            QVERIFY2(chinese.contains(key) || chineseKey, qPrintable(QStringLiteral("missing from zh-Hans.json: ") + key));
            // Every English value must be a non-empty string.
            QVERIFY2(english.value(key).isString() && !english.value(key).toString().isEmpty(), qPrintable(key));
        }
    }
};

QTEST_GUILESS_MAIN(LocalizationTest)
#include "tst_localization.moc"
