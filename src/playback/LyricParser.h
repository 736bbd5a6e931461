#pragma once

#include "LyricLine.h"

#include <QList>
#include <QString>

#include <optional>

// Reads LRC lyric files that lie beside the audio files. Stateless: every call stands alone.
namespace LyricParser {

// The file with the song's base name and the extension "lrc" in the song's folder, when anything
// exists there. A relative song path is taken inside the documents folder.
std::optional<QString> findLyricFile(const QString &songFilePath);

// The parsed lines of the file; an empty list (and a console line) when it cannot be read as UTF-8.
QList<LyricLine> loadLyrics(const QString &lyricFilePath);

// The timed lines of LRC text, sorted by time; lines with equal times keep their file order.
QList<LyricLine> parse(const QString &content);

// The index of the line to highlight at the given time: the last line that has begun.
// None before the first line, for an empty list and for a NaN time.
std::optional<qsizetype> currentLineIndex(const QList<LyricLine> &lines, double time);

} // namespace LyricParser
