#pragma once

#include <QList>
#include <QString>

#include <optional>

// How next and previous move through the queue. The settings store the raw text.
enum class PlayMode { sequence, singleLoop, shuffle };

namespace PlayModes {

// In cycling order.
const QList<PlayMode> &allCases();

QString rawText(PlayMode mode);
// Exactly the three raw texts, case-sensitive; none for anything else.
std::optional<PlayMode> fromRawText(const QString &text);
// sequence -> singleLoop -> shuffle -> sequence.
PlayMode next(PlayMode mode);

} // namespace PlayModes
