#pragma once

#include <QString>

// Texts that differ only in how their characters are composed (a precomposed "é" against "e" and a
// combining accent) name the same song path, playlist name or key. Compare, hash and order them
// through their canonical form.
namespace UnicodeText {

QString canonicalForm(const QString &text);
bool equivalent(const QString &a, const QString &b);

// The library's text order without a locale: by the Unicode scalar values of the canonically
// composed forms, with no case folding, so "Zulu" comes before "alpha" and accented letters after
// all ASCII ones. Negative, zero or positive.
int compareScalarValues(const QString &a, const QString &b);

// The longest file name, in bytes, of the common Linux file systems (ext4, XFS, Btrfs).
inline constexpr qsizetype maxFileNameBytes = 255;

// The longest start of the text, cut between characters, whose file-name encoding takes at most
// maxBytes: for names that must fit a directory entry.
QString leftWithinEncodedBytes(const QString &text, qsizetype maxBytes);

} // namespace UnicodeText
