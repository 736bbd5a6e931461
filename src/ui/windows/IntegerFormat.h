#pragma once

#include <QString>

// Fills a printf-style text from the string tables with one integer, as "%d" formats do:
// "%d", "%i", "%u" (with or without the length modifiers l, ll, h, q, z, j, t), "%@" and the
// positional forms "%1$d"/"%1$@" take the value, "%%" gives "%". Every conversion takes the
// same value; anything else stays as written, so a malformed text still shows.
namespace IntegerFormat {

QString apply(const QString &format, qint64 value);

} // namespace IntegerFormat
