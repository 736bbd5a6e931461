#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

// The length of an Ogg Vorbis stream: the last positive granule position over the sample rate of
// the Vorbis identification header.
namespace OggVorbisDuration {

// The sample rate of a Vorbis identification header (type 1, "vorbis", rate at bytes 12..15
// little-endian), or none when the packet is not one.
std::optional<quint32> parseVorbisSampleRate(QByteArrayView packet);

// Seconds, or none when the file is not an Ogg stream (no "OggS" at its start), carries no
// positive granule position or no Vorbis sample rate. Reads the whole file; never throws.
std::optional<double> extractOGGDuration(const QString &path);
std::optional<double> extractOGGDuration(QIODevice &file);

} // namespace OggVorbisDuration
