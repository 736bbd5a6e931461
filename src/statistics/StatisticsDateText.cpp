#include "StatisticsDateText.h"

#include <QList>

namespace StatisticsDateText {

namespace {

struct Token
{
    QChar field;  // 'y', 'M', 'd', 'E'; null for literal text
    int width = 0;
    QString text; // as written in the pattern (quotes kept)
    QString shown; // literal text as it prints
};

bool isFieldLetter(QChar c) { return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'); }

QList<Token> tokenize(const QString &pattern)
{
    QList<Token> tokens;
    auto literal = [&tokens]() -> Token & {
        if (tokens.isEmpty() || !tokens.last().field.isNull())
            tokens.append(Token{});
        return tokens.last();
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (isFieldLetter(c)) {
            qsizetype end = i;
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
            const int width = int(end - i);
            // Qt writes weekday names as "ddd" and "dddd".
            const QChar field = c == QLatin1Char('d') && width >= 3 ? QLatin1Char('E') : c;
            tokens.append(Token{field, width, pattern.mid(i, width), {}});
            i = end;
        } else if (c == QLatin1Char('\'')) {
            qsizetype end = i + 1;
            QString shown;
            while (end < pattern.size()) {
                if (pattern.at(end) == QLatin1Char('\'')) {
                    if (end + 1 < pattern.size() && pattern.at(end + 1) == QLatin1Char('\'')) {
                        shown += QLatin1Char('\'');
                        end += 2;
                        continue;
                    }
                    break;
                }
                shown += pattern.at(end++);
            }
            if (end == i + 1 && shown.isEmpty())
                shown = QStringLiteral("'");
            Token &token = literal();
            token.text += pattern.mid(i, end + 1 - i);
            token.shown += shown;
            i = end + 1;
        } else {
            Token &token = literal();
            token.text += c;
            token.shown += c;
            ++i;
        }
    }
    return tokens;
}

// Text that begins with a letter names the field before it ("年", "日"); text that begins with a
// space or a mark only separates fields.
bool isSuffix(const Token &token) { return !token.shown.isEmpty() && token.shown.at(0).isLetter(); }

QString join(const QList<Token> &tokens)
{
    QString pattern;
    for (const Token &token : tokens)
        pattern += token.field.isNull() ? token.text : QString(token.width, token.field == QLatin1Char('E') ? QLatin1Char('d') : token.field);
    return pattern.trimmed();
}

QList<Token> kept(const QString &pattern, const QString &fields)
{
    QList<Token> tokens = tokenize(pattern);
    for (;;) {
        const auto unwanted = std::find_if(tokens.begin(), tokens.end(), [&](const Token &token) {
            return !token.field.isNull() && !fields.contains(token.field);
        });
        if (unwanted == tokens.end())
            break;
        const qsizetype at = unwanted - tokens.begin();
        if (at + 1 < tokens.size()) {
            // The text after a field is its suffix or the separator to the next field.
            tokens.remove(at, 2);
        } else {
            tokens.remove(at);
            if (at > 0 && tokens.at(at - 1).field.isNull() && !isSuffix(tokens.at(at - 1)))
                tokens.remove(at - 1);
        }
    }
    // A separator left at the start has no field before it.
    while (!tokens.isEmpty() && tokens.first().field.isNull() && !isSuffix(tokens.first()))
        tokens.removeFirst();
    return tokens;
}

bool hasNumericMonth(const QList<Token> &tokens)
{
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const Token &token) { return token.field == QLatin1Char('M') && token.width <= 2; });
}

} // namespace

QLocale localeFor(const QString &language)
{
    const QLocale wanted(language);
    const QLocale user;
    // Chinese in another script is another written language.
    const bool sameScript = wanted.language() != QLocale::Chinese || user.script() == wanted.script();
    return user.language() == wanted.language() && sameScript ? user : wanted;
}

QString keepFields(const QString &pattern, const QString &fields) { return join(kept(pattern, fields)); }

QString monthDayPattern(const QLocale &locale)
{
    QList<Token> tokens = kept(locale.dateFormat(QLocale::LongFormat), QStringLiteral("Md"));
    for (Token &token : tokens) {
        if (token.field == QLatin1Char('M') && token.width > 3)
            token.width = 3;
    }
    return join(tokens);
}

QString yearMonthPattern(const QLocale &locale)
{
    // Where the locale writes the month as a number in its long form (3月), that form serves;
    // elsewhere the numeric short form does, with the year and the month at full width.
    QList<Token> tokens = kept(locale.dateFormat(QLocale::LongFormat), QStringLiteral("yM"));
    const bool fromLong = hasNumericMonth(tokens);
    if (!fromLong)
        tokens = kept(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("yM"));
    for (Token &token : tokens) {
        if (token.field == QLatin1Char('y'))
            token.width = 4;
        else if (token.field == QLatin1Char('M') && !fromLong)
            token.width = 2;
    }
    return join(tokens);
}

QString monthDay(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale)
{
    return locale.toString(instant.toTimeZone(zone).date(), monthDayPattern(locale));
}

QString yearMonth(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale)
{
    return locale.toString(instant.toTimeZone(zone).date(), yearMonthPattern(locale));
}

DayMark dayMark(const QDateTime &instant, const QDateTime &now, const QTimeZone &zone)
{
    // By dates alone: yesterday's date exists even where this time of day did not.
    const QDate day = instant.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return DayMark::today;
    if (day == today.addDays(-1))
        return DayMark::yesterday;
    return DayMark::none;
}

QString dailyLabel(const QDateTime &instant, const QDateTime &now, const QTimeZone &zone, const QLocale &locale,
                   const QString &todayText, const QString &yesterdayText)
{
    const QString date = monthDay(instant, zone, locale);
    switch (dayMark(instant, now, zone)) {
    case DayMark::today:
        return date + QStringLiteral(" (") + todayText + QLatin1Char(')');
    case DayMark::yesterday:
        return date + QStringLiteral(" (") + yesterdayText + QLatin1Char(')');
    case DayMark::none:
        break;
    }
    return date;
}

} // namespace StatisticsDateText
