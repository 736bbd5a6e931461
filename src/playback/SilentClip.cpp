/*
 * Builds a WAVE file in memory: a 44-byte header followed by a zero-filled PCM data chunk. It also
 * converts a song length into whole repeats of the clip.
 */
#include "SilentClip.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace SilentClip {

namespace {
void appendLittleEndian32(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendLittleEndian16(QByteArray &bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}
} // namespace

QByteArray wave()
{
    constexpr quint32 formatChunkSize = 16;
    // From the constants: 44100 × 2 × 2 = 176,400 bytes per second, and blockAlign is 4 bytes per
    // stereo frame.
    constexpr quint32 byteRate = sampleRate * channels * bytesPerSample;
    constexpr quint16 blockAlign = channels * bytesPerSample;
    QByteArray bytes;
    // 44 header bytes: 12 for RIFF and WAVE, 24 for the fmt chunk, 8 for the data chunk header.
    bytes.reserve(44 + dataBytes);
    bytes.append("RIFF");
    // The RIFF size counts everything after its own field: 4 + 24 + (8 + 17,640) = 17,676.
    appendLittleEndian32(bytes, 4 + (8 + formatChunkSize) + (8 + dataBytes));
    bytes.append("WAVE");
    bytes.append("fmt ");
    appendLittleEndian32(bytes, formatChunkSize);
    appendLittleEndian16(bytes, 1); // PCM
    appendLittleEndian16(bytes, channels);
    appendLittleEndian32(bytes, sampleRate);
    appendLittleEndian32(bytes, byteRate);
    appendLittleEndian16(bytes, blockAlign);
    appendLittleEndian16(bytes, bytesPerSample * 8);
    bytes.append("data");
    appendLittleEndian32(bytes, dataBytes);
    bytes.append(QByteArray(dataBytes, '\0'));
    return bytes;
}

int loopsForLength(double seconds)
{
    const double tenths = seconds / clipSeconds;
    // NaN fails every comparison, so it is tested first; zero and negative lengths, minus infinity
    // included, give no repeat.
    if (std::isnan(tenths) || tenths <= 0)
        return 0;
    // Converting a double beyond int's range is undefined behaviour, so huge lengths and plus
    // infinity are clamped here.
    if (tenths >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(tenths); // truncates: 0.3 / 0.1 is just below 3, so 2 further loops
}

} // namespace SilentClip
