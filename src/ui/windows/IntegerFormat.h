#pragma once

#include <QString>

#include <functional>

// Fills a printf-style text from the string tables with one integer, as "%d" formats do:
// "%d", "%i", "%u" (with or without the length modifiers l, ll, h, q, z, j, t), "%@" and the
// positional forms "%1$d"/"%1$@" take the value, "%%" gives "%". Every conversion takes the
// same value; anything else stays as written, so a malformed text still shows.
namespace IntegerFormat {

QString apply(const QString &format, qint64 value);

// A text that counts something: the string tables hold its form for exactly one under the key
// followed by ".one" ("%lld Songs.one": "%lld Song"), taken for a count of 1 where the table has
// it, else the key's own text. A language without plural forms gives both keys the same text.
QString singularKey(const QString &key);
QString applyCount(const std::function<QString(const QString &key)> &localizedString, const QString &key,
                   qint64 count);

} // namespace IntegerFormat
