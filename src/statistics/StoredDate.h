#pragma once

#include <QDateTime>
#include <QString>

// The one text form of every instant in the statistics database: "yyyy-MM-dd HH:mm:ss.SSS" in
// UTC. It is fixed-width, so comparing two texts orders the instants.
namespace StoredDate {

QString toText(const QDateTime &instant);
// An invalid QDateTime when the text is not in the stored form.
QDateTime fromText(const QString &text);

// How an instant appears in console lines: "2026-12-14 09:30:00 +0000".
QString describe(const QDateTime &instant);

} // namespace StoredDate
