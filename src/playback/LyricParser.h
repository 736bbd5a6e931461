#pragma once

#include "LyricLine.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// Reads LRC lyric files that lie beside the audio files. Stateless: every call stands alone.
namespace LyricParser {

// The largest lyric file that is read. The lyrics of a long song, translations included, take a
// few dozen kilobytes; a file of more than a mebibyte is not lyrics, and reading it whole on the
// main thread would hold the window and as much memory as the file cares to take.
inline constexpr qint64 maximumFileBytes = 1024 * 1024;

// The file with the song's base name and the extension "lrc" in the song's folder, when anything
// exists there. A relative song path is taken inside the documents folder.
std::optional<QString> findLyricFile(const QString &songFilePath);

// The parsed lines of the file, its text decoded by LyricTextDecoder; an empty list (and a console
// line) when it is not a regular file, is larger than maximumFileBytes or is in no encoding that
// can be told.
QList<LyricLine> loadLyrics(const QString &lyricFilePath);

// The timed lines of LRC text, sorted by time; lines with equal times keep their file order.
// Several time tags in a row ("[00:10.50][00:30.00]chorus") give the words that follow them one
// line at each of their times. Word stamps ("<00:01.50>") go from the words. An [offset:+500] tag
// shows every line that many milliseconds sooner (later when negative), none before 0. Linear in
// the length of the text (a sort aside, when the times are out of order).
QList<LyricLine> parse(const QString &content);

// The index of the line to highlight at the given time: the last line that has begun.
// None before the first line, for an empty list and for a NaN time.
std::optional<qsizetype> currentLineIndex(const QList<LyricLine> &lines, double time);

} // namespace LyricParser
