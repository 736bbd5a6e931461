#include "CommentText.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <limits>

namespace CommentText {

namespace {

// Length of the UTF-8 sequence that starts at `i`, or 0 when it is not a valid one
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
qsizetype validSequenceLength(const uchar *s, qsizetype size, qsizetype i)
{
    const uchar lead = s[i];
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    uchar low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (size - i < length)
        return 0;
    if (s[i + 1] < low || s[i + 1] > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype length = validSequenceLength(s, size, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Whether the code unit at `index` is a whole character: character boundaries on both of its
// sides. Boundaries around an ASCII sign depend only on its neighbours, so a small window will do.
bool standsAlone(const QString &text, qsizetype index)
{
    qsizetype start = qMax<qsizetype>(0, index - 1);
    if (start > 0 && text.at(start).isLowSurrogate())
        --start; // the whole character before the sign
    qsizetype end = qMin(text.size(), index + 2);
    if (end < text.size() && text.at(end - 1).isHighSurrogate())
        ++end; // the whole character after it
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start, end - start);
    finder.setPosition(index - start);
    if (!finder.isAtBoundary())
        return false;
    finder.setPosition(index + 1 - start);
    return finder.isAtBoundary();
}

int base64Value(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return -1;
}

} // namespace

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    if (!isValidUtf8(bytes))
        return std::nullopt;
    // Valid input converts exactly; a leading byte-order mark stays in the text.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return QString(decoder.decode(bytes));
}

std::optional<KeyValue> splitComment(const QString &comment)
{
    for (qsizetype at = comment.indexOf(u'='); at >= 0; at = comment.indexOf(u'=', at + 1)) {
        if (standsAlone(comment, at))
            // Composed form, so that keys written with different compositions are one key.
            return KeyValue{comment.left(at).toUpper().normalized(QString::NormalizationForm_C),
                            comment.mid(at + 1)};
    }
    return std::nullopt;
}

bool startsWithKey(const QString &text, QLatin1StringView prefix)
{
    if (text.size() < prefix.size())
        return false;
    if (text.left(prefix.size()).toUpper().normalized(QString::NormalizationForm_C) != prefix)
        return false;
    return standsAlone(text, prefix.size() - 1);
}

std::optional<qint64> parseWholeNumber(QStringView text)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    // Accumulate negatively so that the minimum of the range fits.
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        const int digit = u - '0';
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == minimum)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<QByteArray> decodeBase64(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (text.endsWith(u"=="))
        padding = 2;
    else if (text.endsWith(u'='))
        padding = 1;
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3);
    quint32 bits = 0;
    const qsizetype digits = text.size() - padding;
    for (qsizetype i = 0; i < digits; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | quint32(value);
        if (i % 4 == 3) {
            bytes.append(char(bits >> 16));
            bytes.append(char(bits >> 8));
            bytes.append(char(bits));
            bits = 0;
        }
    }
    if (padding == 2) {
        bytes.append(char(bits >> 4));
    } else if (padding == 1) {
        bytes.append(char(bits >> 10));
        bytes.append(char(bits >> 2));
    }
    return bytes;
}

} // namespace CommentText
