/*
 * Builds the failed state, the only kind that carries an error.
 */
#include "ScanStatus.h"

ScanStatus ScanStatus::failed(const MusicScanError &error)
{
    ScanStatus status(Failed);
    status.m_error = error;
    return status;
}
