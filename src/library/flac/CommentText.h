#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Text rules shared by the FLAC and Ogg Vorbis comment readers. Every rule is strict: a text
// that does not follow it gives none, so damaged tags are skipped rather than half-read.
namespace CommentText {

// The bytes as UTF-8, or none when any sequence is invalid (overlong forms, surrogates, code
// points past U+10FFFF, cut-off sequences). A leading byte-order mark is kept as a character.
std::optional<QString> decodeUtf8(QByteArrayView bytes);

struct KeyValue
{
    QString key;   // upper-cased independent of any locale, in composed form (NFC)
    QString value; // everything after the separator, further "=" included
};

// Splits "KEY=value" at the first "=" that stands as a character of its own (an "=" joined with
// a combining mark is part of another character). None when there is no such "=".
std::optional<KeyValue> splitComment(const QString &comment);

// True when the text begins with `prefix` (upper-case ASCII) compared case-insensitively, and the
// prefix ends on a character boundary. Used for the "METADATA_BLOCK_PICTURE=" comment.
bool startsWithKey(const QString &text, QLatin1StringView prefix);

// A whole decimal number: an optional sign, then one or more ASCII digits and nothing else,
// within the signed 64-bit range. "3/12", " 7" and "" give none.
std::optional<qint64> parseWholeNumber(QStringView text);

// Standard base64 (RFC 4648) with padding; any character outside the alphabet, a line break
// included, and any length that is not a multiple of four give none.
std::optional<QByteArray> decodeBase64(QStringView text);

} // namespace CommentText
