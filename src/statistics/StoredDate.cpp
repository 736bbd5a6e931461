/*
 * Converts instants to and from the database's fixed UTC text, and to the console form; parsing
 * accepts only that exact shape and answers an invalid QDateTime for anything else.
 */
#include "StoredDate.h"

#include <QTimeZone>

namespace StoredDate {

QString toText(const QDateTime &instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QDateTime fromText(const QString &text)
{
    // The stored form is exactly 23 characters with a space at index 10, so other text is turned
    // away before either part is parsed.
    if (text.size() != 23 || text.at(10) != QLatin1Char(' '))
        return {};
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss.zzz"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

QString describe(const QDateTime &instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

} // namespace StoredDate
