#pragma once

#include <QString>
#include <QStringList>

// Tiny real audio files made at test time by the real encoders (sox, flac, oggenc, ffmpeg).
namespace AudioFixtures {

// The eight formats the library plays, by extension.
QStringList formats();

// A mono 440 Hz tone of the given length at folder/name.format. Returns the path, or an empty
// text with *error filled when the encoder failed.
QString makeTone(const QString &folder, const QString &name, const QString &format, double seconds,
                 QString *error);

} // namespace AudioFixtures
