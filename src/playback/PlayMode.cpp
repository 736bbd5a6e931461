/*
 * Maps play modes to and from their settings text and steps through them in allCases() order, so
 * that list fixes both the cycle and the order fromRawText searches.
 */
#include "PlayMode.h"

namespace PlayModes {

const QList<PlayMode> &allCases()
{
    static const QList<PlayMode> cases{PlayMode::sequence, PlayMode::singleLoop, PlayMode::shuffle};
    return cases;
}

QString rawText(PlayMode mode)
{
    switch (mode) {
    case PlayMode::sequence:
        return QStringLiteral("sequence");
    case PlayMode::singleLoop:
        return QStringLiteral("singleLoop");
    case PlayMode::shuffle:
        return QStringLiteral("shuffle");
    }
    // Reached only for a value outside the three enumerators; it falls back to sequence's text.
    return QStringLiteral("sequence");
}

std::optional<PlayMode> fromRawText(const QString &text)
{
    for (PlayMode mode : allCases()) {
        if (rawText(mode) == text)
            return mode;
    }
    return std::nullopt;
}

PlayMode next(PlayMode mode)
{
    const QList<PlayMode> &cases = allCases();
    // The modulo wraps the last case to the first: shuffle at index 2 gives (2 + 1) % 3 = 0,
    // sequence.
    return cases.at((cases.indexOf(mode) + 1) % cases.size());
}

} // namespace PlayModes
