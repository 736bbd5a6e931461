#pragma once

#include <QDateTime>
#include <QString>

// How long ago (or how far ahead) a moment lies, in the abbreviated style of a relative
// date-time formatter: the largest calendar unit in which the two moments differ, counted in
// whole units ("5 min. ago", "2 days ago", "in 1 hr.", "3小时前"). Equal moments read
// "in 0 sec.", as such formatters have it.
namespace RelativeTimeText {

// languageCode "zh..." gives Simplified Chinese, anything else English.
QString abbreviated(const QDateTime &moment, const QDateTime &now, const QString &languageCode);

} // namespace RelativeTimeText
