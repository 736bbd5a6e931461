/*
 * Maps the scan's status to the refresh button's label, figure and enabled state, and turns that
 * state into an icon name and a localized text. The figure is set only for Scanning and Completed,
 * whose texts substitute it into the tables' format.
 */
#include "LibraryRefreshState.h"

#include "IntegerFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

LibraryRefreshState LibraryRefreshState::forScan(ScanStatus::Kind status, double progress, qint64 songCount,
                                                 bool hasFolder)
{
    LibraryRefreshState state;
    state.enabled = hasFolder && status != ScanStatus::Scanning;
    switch (status) {
    case ScanStatus::Scanning:
        state.label = Label::Scanning;
        state.figure = wholePercent(progress);
        break;
    case ScanStatus::Completed:
        state.label = Label::Completed;
        state.figure = songCount;
        break;
    case ScanStatus::Idle:
    case ScanStatus::Failed:
        state.label = Label::Refresh;
        break;
    }
    return state;
}

qint64 LibraryRefreshState::wholePercent(double progress)
{
    const double percent = progress * 100.0;
    if (std::isnan(percent))
        return 0;
    // The library keeps progress within 0...1; hold anything else inside the integer range.
    constexpr double limit = double(std::numeric_limits<int>::max());
    // The value is clamped before truncation so the conversion stays defined for infinities: a
    // progress of 1.5 gives 150, and an infinite progress gives the int maximum.
    return qint64(std::trunc(std::clamp(percent, -limit, limit)));
}

QString LibraryRefreshState::iconName() const
{
    switch (label) {
    case Label::Refresh:
        return QStringLiteral("arrow.clockwise");
    case Label::Completed:
        return QStringLiteral("checkmark.circle.fill");
    case Label::Scanning:
        break;
    }
    return {};
}

QString LibraryRefreshState::text(const std::function<QString(const QString &key)> &localizedString) const
{
    switch (label) {
    case Label::Scanning:
        return IntegerFormat::apply(localizedString(QStringLiteral("scanning")), figure);
    case Label::Completed:
        // Completed counts songs, so a count of 1 can take the ".one" text.
        return IntegerFormat::applyCount(localizedString, QStringLiteral("scan_completed"), figure);
    case Label::Refresh:
        break;
    }
    return localizedString(QStringLiteral("refresh_library"));
}
