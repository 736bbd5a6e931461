#include "UnicodeText.h"

#include <QFile>

namespace UnicodeText {

namespace {
// The code point at i, advancing i past it; a lone surrogate stands for itself.
char32_t nextCodePoint(const QString &text, qsizetype &i)
{
    const QChar c = text.at(i++);
    if (c.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i++));
    return c.unicode();
}
} // namespace

QString canonicalForm(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool equivalent(const QString &a, const QString &b)
{
    return a == b || canonicalForm(a) == canonicalForm(b);
}

int compareScalarValues(const QString &a, const QString &b)
{
    // UTF-16 code-unit order would put U+E000..U+FFFF after the surrogate pairs of higher
    // planes; comparing decoded code points gives scalar-value order.
    const QString left = canonicalForm(a);
    const QString right = canonicalForm(b);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        const char32_t l = nextCodePoint(left, i);
        const char32_t r = nextCodePoint(right, j);
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (i == left.size() && j == right.size())
        return 0;
    return i == left.size() ? -1 : 1;
}

QString leftWithinEncodedBytes(const QString &text, qsizetype maxBytes)
{
    qsizetype end = 0;
    for (qsizetype bytes = 0, next = 0; end < text.size(); end = next) {
        nextCodePoint(text, next);
        bytes += QFile::encodeName(text.mid(end, next - end)).size();
        if (bytes > maxBytes)
            break;
    }
    return text.left(end);
}

} // namespace UnicodeText
