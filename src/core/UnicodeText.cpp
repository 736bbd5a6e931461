#include "UnicodeText.h"

namespace UnicodeText {

QString canonicalForm(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool equivalent(const QString &a, const QString &b)
{
    return a == b || canonicalForm(a) == canonicalForm(b);
}

} // namespace UnicodeText
