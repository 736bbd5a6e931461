#pragma once

#include <QString>

// The library's text order without a locale.
namespace TextOrder {

// Orders by the Unicode scalar values of the canonically composed forms: no locale, no case
// folding, so "Zulu" comes before "alpha" and accented letters after all ASCII ones.
// Negative, zero or positive.
int compareScalarValues(const QString &a, const QString &b);

} // namespace TextOrder
