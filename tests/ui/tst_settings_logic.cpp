// The settings screen's own decisions: the refresh button for each scan state, the stored
// last-scan time, its relative description and the integer formats of the string tables.
#include "IntegerFormat.h"
#include "LastScanTime.h"
#include "LibraryRefreshState.h"
#include "RelativeTimeText.h"

#include <QTest>

#include <limits>

// Checks, run without a GUI, of four pure helpers: LibraryRefreshState, LastScanTime,
// RelativeTimeText and IntegerFormat. Each data-driven slot has a _data partner that QTest calls
// first to build its rows.
class SettingsLogicTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refreshButton_data();
    void refreshButton();
    void refreshTexts();
    void lastScanTime_data();
    void lastScanTime();
    void relativeTime_data();
    void relativeTime();
    void relativeTimeAcrossMonthEnds();
    void integerFormat_data();
    void integerFormat();
};

// QTest runs this once, before any other slot, so every QDateTime built in the relative-time cases
// is read in this zone. The 23-hour day checked in relativeTimeAcrossMonthEnds depends on it.
void SettingsLogicTest::initTestCase()
{
    // Calendar units are counted in local time; fix the zone so that the table holds anywhere.
    qputenv("TZ", "Europe/Berlin");
}

using Label = LibraryRefreshState::Label;

void SettingsLogicTest::refreshButton_data()
{
    // Status and label travel as int, and refreshButton casts them back to ScanStatus::Kind and
    // compares label as int.
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("progress");
    QTest::addColumn<qint64>("songs");
    QTest::addColumn<bool>("hasFolder");
    QTest::addColumn<int>("label");
    // The number the label carries: a whole percentage while scanning, the song count when
    // completed, and 0 in every other row.
    QTest::addColumn<qint64>("figure");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("icon");

    // Icon names expected from iconName(); every scanning row expects an empty QString instead.
    const QString refresh = QStringLiteral("arrow.clockwise"), done = QStringLiteral("checkmark.circle.fill");
    QTest::newRow("no folder") << int(ScanStatus::Idle) << 0.0 << qint64(0) << false << int(Label::Refresh)
                               << qint64(0) << false << refresh;
    QTest::newRow("idle with folder") << int(ScanStatus::Idle) << 0.0 << qint64(12) << true << int(Label::Refresh)
                                      << qint64(0) << true << refresh;
    // The percentage is truncated, not rounded. 0.537 × 100 = 53.7 gives 53, and 0.999 gives 99
    // rather than 100. Only the 1.0 row reaches 100, and the song count plays no part while
    // scanning.
    QTest::newRow("scanning 0.537") << int(ScanStatus::Scanning) << 0.537 << qint64(12) << true
                                    << int(Label::Scanning) << qint64(53) << false << QString();
    QTest::newRow("scanning 0") << int(ScanStatus::Scanning) << 0.0 << qint64(0) << true << int(Label::Scanning)
                                << qint64(0) << false << QString();
    QTest::newRow("scanning 0.999") << int(ScanStatus::Scanning) << 0.999 << qint64(0) << true
                                    << int(Label::Scanning) << qint64(99) << false << QString();
    QTest::newRow("scanning 1.0") << int(ScanStatus::Scanning) << 1.0 << qint64(0) << true << int(Label::Scanning)
                                  << qint64(100) << false << QString();
    // A NaN progress still has to come out as a figure of 0.
    QTest::newRow("scanning not a number") << int(ScanStatus::Scanning) << std::numeric_limits<double>::quiet_NaN()
                                           << qint64(0) << true << int(Label::Scanning) << qint64(0) << false
                                           << QString();
    // Completed takes the song count as its figure, 42 here and 0 for an empty folder, and stays
    // enabled.
    QTest::newRow("completed") << int(ScanStatus::Completed) << 1.0 << qint64(42) << true << int(Label::Completed)
                               << qint64(42) << true << done;
    QTest::newRow("completed empty folder") << int(ScanStatus::Completed) << 1.0 << qint64(0) << true
                                            << int(Label::Completed) << qint64(0) << true << done;
    // Failed gets the idle presentation: the 0.4 progress and the 7 songs are dropped. Enablement
    // follows hasFolder alone, as the next row shows with false.
    QTest::newRow("failed reads as idle") << int(ScanStatus::Failed) << 0.4 << qint64(7) << true
                                          << int(Label::Refresh) << qint64(0) << true << refresh;
    QTest::newRow("failed without folder") << int(ScanStatus::Failed) << 0.0 << qint64(0) << false
                                           << int(Label::Refresh) << qint64(0) << false << refresh;
}

void SettingsLogicTest::refreshButton()
{
    QFETCH(int, status);
    QFETCH(double, progress);
    QFETCH(qint64, songs);
    QFETCH(bool, hasFolder);
    QFETCH(int, label);
    QFETCH(qint64, figure);
    QFETCH(bool, enabled);
    QFETCH(QString, icon);

    const auto state = LibraryRefreshState::forScan(ScanStatus::Kind(status), progress, songs, hasFolder);
    QCOMPARE(int(state.label), label);
    QCOMPARE(state.figure, figure);
    QCOMPARE(state.enabled, enabled);
    QCOMPARE(state.iconName(), icon);
}

void SettingsLogicTest::refreshTexts()
{
    // Three keys with their English texts, enough for every key that text() looks up here.
    const QHash<QString, QString> table{{QStringLiteral("refresh_library"), QStringLiteral("Refresh Library")},
                                        {QStringLiteral("scanning"), QStringLiteral("Scanning... %d%%")},
                                        {QStringLiteral("scan_completed"), QStringLiteral("Scan completed: %d songs")}};
    // An unknown key comes back as itself, so a wrong key shows up verbatim in a failed
    // comparison.
    const auto lookup = [&table](const QString &key) { return table.value(key, key); };
    // The figure goes through the looked-up format: 53 replaces %d, and %% becomes a single %.
    QCOMPARE(LibraryRefreshState::forScan(ScanStatus::Scanning, 0.537, 3, true).text(lookup),
             QStringLiteral("Scanning... 53%"));
    QCOMPARE(LibraryRefreshState::forScan(ScanStatus::Completed, 1.0, 3, true).text(lookup),
             QStringLiteral("Scan completed: 3 songs"));
    // Failed reads as idle, so the 0.2 progress never appears and the refresh text is returned.
    QCOMPARE(LibraryRefreshState::forScan(ScanStatus::Failed, 0.2, 3, true).text(lookup),
             QStringLiteral("Refresh Library"));
}

void SettingsLogicTest::lastScanTime_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("expectedMSecs"); // -1: no last scan

    // Every row expecting -1 needs an empty optional: missing, zero, negative, NaN and non-numeric
    // values all mean no scan.
    QTest::newRow("missing") << QVariant() << qint64(-1);
    QTest::newRow("zero") << QVariant(0.0) << qint64(-1);
    QTest::newRow("negative") << QVariant(-5.0) << qint64(-1);
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << qint64(-1);
    QTest::newRow("text") << QVariant(QStringLiteral("yesterday")) << qint64(-1);
    // Stored values are seconds with a fraction. 1765000000.25 s becomes 1765000000250 ms, so the
    // fraction survives to the millisecond.
    QTest::newRow("seconds") << QVariant(1765000000.25) << qint64(1765000000250);
    // QSettings hands numbers back as text from its file.
    QTest::newRow("stored as text") << QVariant(QStringLiteral("1765000000.5")) << qint64(1765000000500);
    // Infinity is clamped to 9,000,000,000,000,000,000 ms instead of being converted out of the
    // qint64 range.
    QTest::newRow("infinite is held in range") << QVariant(std::numeric_limits<double>::infinity())
                                               << qint64(9'000'000'000'000'000'000);
}

void SettingsLogicTest::lastScanTime()
{
    QFETCH(QVariant, stored);
    QFETCH(qint64, expectedMSecs);
    const auto moment = LastScanTime::fromStoredValue(stored);
    // Whether a moment exists has to agree with the sign of the expectation before the millisecond
    // counts are compared.
    QCOMPARE(moment.has_value(), expectedMSecs >= 0);
    if (moment)
        QCOMPARE(moment->toMSecsSinceEpoch(), expectedMSecs);
}

void SettingsLogicTest::relativeTime_data()
{
    QTest::addColumn<qint64>("offsetSeconds"); // moment minus now
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    const qint64 minute = 60, hour = 3600, day = 86400;
    // A zero offset takes the future form, "in 0 sec.", rather than an "ago" form.
    QTest::newRow("same moment") << qint64(0) << "en" << "in 0 sec.";
    QTest::newRow("same moment zh") << qint64(0) << "zh-Hans" << "0秒后";
    QTest::newRow("seconds") << qint64(-42) << "en" << "42 sec. ago";
    QTest::newRow("seconds zh") << qint64(-42) << "zh-Hans" << "42秒前";
    // Only the largest whole unit is shown, and it is truncated. 359 s is 5 min 59 s and reads as
    // 5 min., with no seconds part and no rounding up to 6.
    QTest::newRow("largest unit only") << -(5 * minute + 59) << "en" << "5 min. ago";
    QTest::newRow("minutes zh") << -(5 * minute) << "zh-Hans" << "5分钟前";
    QTest::newRow("hour") << -hour << "en" << "1 hr. ago";
    // 23 h 59 min stays in hours; the day unit needs a full 86400 s.
    QTest::newRow("hours zh") << -(23 * hour + 59 * minute) << "zh-Hans" << "23小时前";
    QTest::newRow("one day") << -day << "en" << "1 day ago";
    QTest::newRow("days") << -(6 * day) << "en" << "6 days ago";
    QTest::newRow("days zh") << -(3 * day) << "zh-Hans" << "3天前";
    // Weeks are whole 7-day counts: 10 days gives 1 wk., and 15 days gives 2.
    QTest::newRow("week") << -(10 * day) << "en" << "1 wk. ago";
    QTest::newRow("weeks zh") << -(15 * day) << "zh-Hans" << "2周前";
    // 40 days is more than one calendar month back from 10 March, so it reads as 1 mo.; 100 days
    // gives 3 months.
    QTest::newRow("month") << -(40 * day) << "en" << "1 mo. ago";
    QTest::newRow("months zh") << -(100 * day) << "zh-Hans" << "3个月前";
    // 800 days gives 2 yr. and 400 days gives 1, again truncated.
    QTest::newRow("years") << -(800 * day) << "en" << "2 yr. ago";
    QTest::newRow("year zh") << -(400 * day) << "zh-Hans" << "1年前";
    QTest::newRow("future") << 2 * hour << "en" << "in 2 hr.";
    QTest::newRow("future day") << day << "en" << "in 1 day";
    QTest::newRow("future zh") << 3 * minute << "zh-Hans" << "3分钟后";
    // Any language other than en and zh-Hans falls back to the English texts.
    QTest::newRow("other language reads English") << -(2 * minute) << "fr" << "2 min. ago";
}

void SettingsLogicTest::relativeTime()
{
    QFETCH(qint64, offsetSeconds);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    // A constant reference moment, 10 March 2026 at 15:30:12 local time, keeps every expected text
    // independent of the clock.
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 30, 12));
    QCOMPARE(RelativeTimeText::abbreviated(now.addSecs(offsetSeconds), now, language), expected);
}

void SettingsLogicTest::relativeTimeAcrossMonthEnds()
{
    // Calendar months, not 30-day blocks: February is 28 days long.
    const QDateTime end(QDate(2027, 2, 28), QTime(12, 0));
    // 1 to 28 February is 27 days, less than a calendar month, so weeks apply: 27 / 7 truncates to
    // 3 wk.
    QCOMPARE(RelativeTimeText::abbreviated(QDateTime(QDate(2027, 2, 1), QTime(12, 0)), end, QStringLiteral("en")),
             QStringLiteral("3 wk. ago"));
    // 28 January to 28 February is one whole calendar month, 31 days long, and reads as 1 mo.
    QCOMPARE(RelativeTimeText::abbreviated(QDateTime(QDate(2027, 1, 28), QTime(12, 0)), end, QStringLiteral("en")),
             QStringLiteral("1 mo. ago"));
    const QDateTime march(QDate(2027, 3, 1), QTime(12, 0));
    // 1 February to 1 March is only 28 days, yet it is one calendar month, so the month unit
    // applies.
    QCOMPARE(
        RelativeTimeText::abbreviated(QDateTime(QDate(2027, 2, 1), QTime(12, 0)), march, QStringLiteral("zh-Hans")),
        QStringLiteral("1个月前"));
    // Less than a whole second either way still reads as no time at all.
    QCOMPARE(RelativeTimeText::abbreviated(end.addMSecs(-400), end, QStringLiteral("en")),
             QStringLiteral("in 0 sec."));
    // Across the spring clock change a calendar day is 23 hours long.
    const QDateTime before(QDate(2026, 3, 28), QTime(12, 0));
    const QDateTime after(QDate(2026, 3, 29), QTime(12, 0));
    // This confirms that the zone set in initTestCase is in force, so the next check really spans
    // a 23-hour day.
    QCOMPARE(before.secsTo(after), 23 * 3600);
    QCOMPARE(RelativeTimeText::abbreviated(before, after, QStringLiteral("en")), QStringLiteral("1 day ago"));
}

void SettingsLogicTest::integerFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");

    // %d takes the value, and %% collapses to one percent sign.
    QTest::newRow("percent sign") << "Scanning... %d%%" << qint64(53) << "Scanning... 53%";
    QTest::newRow("chinese") << "扫描中... %d%%" << qint64(0) << "扫描中... 0%";
    // A length modifier (ll), a positional index (1$) and the %@ conversion are all replaced by
    // the integer.
    QTest::newRow("long modifiers") << "Done: %lld songs" << qint64(1200) << "Done: 1200 songs";
    QTest::newRow("positional") << "%1$d songs" << qint64(7) << "7 songs";
    QTest::newRow("object") << "%@ songs" << qint64(7) << "7 songs";
    // An unrecognised conversion is left as written, while the %d after it is still replaced.
    QTest::newRow("unknown conversion kept") << "%s and %d" << qint64(3) << "%s and 3";
    // A lone % at the end has no conversion letter after it and is kept.
    QTest::newRow("trailing percent kept") << "100%" << qint64(1) << "100%";
    QTest::newRow("no conversion") << "Refresh" << qint64(1) << "Refresh";
}

void SettingsLogicTest::integerFormat()
{
    QFETCH(QString, format);
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(IntegerFormat::apply(format, value), expected);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, which is enough for checks that open
// no window.
QTEST_GUILESS_MAIN(SettingsLogicTest)
#include "tst_settings_logic.moc"
