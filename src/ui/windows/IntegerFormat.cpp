/*
 * Substitutes one integer into a printf-style text in a single pass. apply copies characters,
 * turns "%%" into "%" and asks conversionLength how long each other conversion is; a recognised
 * conversion becomes the decimal value, and an unrecognised '%' is copied as is. applyCount tries
 * the ".one" text first for a count of 1.
 */
#include "IntegerFormat.h"

namespace {

// Length of the conversion that starts at `start` (just after a '%'), or 0 when none does.
qsizetype conversionLength(const QString &format, qsizetype start)
{
    qsizetype at = start;
    const auto digitAt = [&](qsizetype i) { return i < format.size() && format.at(i).isDigit(); };
    // Digits not followed by '$' leave at on the first digit, so "%5d" fails the 'diu' test below
    // and returns 0.
    if (digitAt(at)) { // positional argument: "1$"
        qsizetype afterDigits = at;
        while (digitAt(afterDigits))
            ++afterDigits;
        if (afterDigits < format.size() && format.at(afterDigits) == QLatin1Char('$'))
            at = afterDigits + 1;
    }
    if (at < format.size() && format.at(at) == QLatin1Char('@'))
        return at + 1 - start;
    // Modifiers are skipped in any number and order: for "%lld" this returns 3, and apply then
    // advances i past the 'd'.
    while (at < format.size() && QStringLiteral("lhqzjt").contains(format.at(at)))
        ++at;
    if (at < format.size() && QStringLiteral("diu").contains(format.at(at)))
        return at + 1 - start;
    return 0;
}

} // namespace

QString IntegerFormat::apply(const QString &format, qint64 value)
{
    const QString number = QString::number(value);
    QString result;
    result.reserve(format.size() + number.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A '%' as the last character has nothing after it and is copied.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            result += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        const qsizetype length = conversionLength(format, i + 1);
        if (length == 0) {
            result += c;
            continue;
        }
        result += number;
        i += length;
    }
    return result;
}

QString IntegerFormat::singularKey(const QString &key) { return key + QStringLiteral(".one"); }

QString IntegerFormat::applyCount(const std::function<QString(const QString &key)> &localizedString,
                                  const QString &key, qint64 count)
{
    if (count == 1) {
        // A key missing from the table comes back as itself.
        const QString one = singularKey(key);
        const QString singular = localizedString(one);
        if (singular != one)
            return apply(singular, count);
    }
    return apply(localizedString(key), count);
}
