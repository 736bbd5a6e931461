#pragma once

#include <QString>

// How numbers appear on screen.
namespace DisplayFormat {

// "%d:%02d" of whole minutes and the remaining seconds, the fraction cut off, no hours field:
// 59.9 -> "0:59", 3725 -> "62:05". A value that is not a finite number shows as "0:00"; values
// beyond the integer range are held at its ends, so the conversion never fails.
QString duration(double seconds);

// The volume as a whole percentage, truncated toward zero in single precision: 0.7 -> "70%",
// 0.559 -> "55%", 1.5 -> "150%". Not-a-number shows "0%"; huge values are held at the integer range.
QString volumePercent(float volume);

} // namespace DisplayFormat
