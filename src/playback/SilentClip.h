#pragma once

#include <QByteArray>

// A tenth of a second of silence as a WAVE file in memory: the stand-in that plays, looped,
// for the length of a song whose file cannot be loaded.
namespace SilentClip {

constexpr double clipSeconds = 0.1;
// 44.1 kHz, 16-bit signed, stereo: 176,400 bytes per second, and zero bytes are silence.
constexpr int sampleRate = 44100;
constexpr int channels = 2;
constexpr int bytesPerSample = 2;
constexpr int dataBytes = 17640;

QByteArray wave();

// Further repeats of the clip that make it last about the given length: the whole tenths of it.
// A length that is not finite, negative or too large for an int gives no repeat or the largest one.
int loopsForLength(double seconds);

} // namespace SilentClip
