#pragma once

#include <QString>

// Texts that differ only in how their characters are composed (a precomposed "é" against "e" and a
// combining accent) name the same song path, playlist name or key. Compare and hash them through
// their canonical form.
namespace UnicodeText {

QString canonicalForm(const QString &text);
bool equivalent(const QString &a, const QString &b);

} // namespace UnicodeText
