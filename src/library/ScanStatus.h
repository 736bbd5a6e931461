#pragma once

#include "MusicScanError.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

// The state of the library's running scan. Two failed states are equal whatever their errors.
class ScanStatus
{
    Q_GADGET

public:
    enum Kind { Idle, Scanning, Completed, Failed };
    Q_ENUM(Kind)

    ScanStatus() = default;
    static ScanStatus idle() { return ScanStatus(Idle); }
    static ScanStatus scanning() { return ScanStatus(Scanning); }
    static ScanStatus completed() { return ScanStatus(Completed); }
    static ScanStatus failed(const MusicScanError &error);

    Kind kind() const { return m_kind; }
    // The error of a failed scan.
    const std::optional<MusicScanError> &error() const { return m_error; }
    // Its description; empty unless failed.
    QString errorText() const { return m_error ? m_error->errorDescription() : QString(); }

    friend bool operator==(const ScanStatus &a, const ScanStatus &b) { return a.m_kind == b.m_kind; }
    friend bool operator!=(const ScanStatus &a, const ScanStatus &b) { return !(a == b); }

private:
    explicit ScanStatus(Kind kind) : m_kind(kind) {}

    Kind m_kind = Idle;
    std::optional<MusicScanError> m_error;
};

Q_DECLARE_METATYPE(ScanStatus)
