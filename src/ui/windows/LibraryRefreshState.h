#pragma once

#include "ScanStatus.h"

#include <QString>

#include <functional>

// What the library refresh button shows for the library's scan, and whether it can be pressed:
// the refresh text while idle or after a failure, the whole percentage while scanning, the song
// count once a scan has completed. It cannot be pressed without a music folder or during a scan.
struct LibraryRefreshState
{
    enum class Label { Refresh, Scanning, Completed };

    Label label = Label::Refresh;
    qint64 figure = 0; // the percentage while scanning, the number of songs when completed
    bool enabled = false;

    static LibraryRefreshState forScan(ScanStatus::Kind status, double progress, qint64 songCount, bool hasFolder);

    // progress x 100, truncated toward zero (0.537 -> 53); not a number counts as 0.
    static qint64 wholePercent(double progress);

    // The system image drawn before the text; empty for none.
    QString iconName() const;
    // The label's text from the string tables ("refresh_library", "scanning", "scan_completed").
    QString text(const std::function<QString(const QString &key)> &localizedString) const;
};
