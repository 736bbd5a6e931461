// LRC lyric files: the decoding of their bytes (marked, UTF-8 or named by the detector), the parse
// and the lookup of the line to highlight.
#include "LyricParser.h"
#include "LyricTextDecoder.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// The line the lookup gives must be the last one that has begun at that time.
void checkLookup(const QList<LyricLine> &lines, double time)
{
    const std::optional<qsizetype> index = LyricParser::currentLineIndex(lines, time);
    if (!index) {
        if (!lines.isEmpty() && !std::isnan(time) && lines.first().timestamp <= time)
            __builtin_trap();
        return;
    }
    if (*index < 0 || *index >= lines.size() || lines[*index].timestamp > time)
        __builtin_trap();
    if (*index + 1 < lines.size() && lines[*index + 1].timestamp <= time)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first 8 bytes, when there are that many, are a playback time to look up.
    double time = 0.0;
    if (size >= sizeof time) {
        std::memcpy(&time, data, sizeof time);
        data += sizeof time;
        size -= sizeof time;
    }
    const QByteArrayView bytes(data, qsizetype(size));
    const std::optional<QString> decoded = LyricTextDecoder::decode(bytes);
    // Valid UTF-8 with no mark reads as UTF-8; no decoder makes more than two UTF-16 units of a byte.
    if (decoded && decoded->size() > 2 * bytes.size() + 1)
        __builtin_trap();
    if (!QStringConverter::encodingForData(bytes) && bytes.isValidUtf8()
        && (!decoded || *decoded != QString::fromUtf8(bytes)))
        __builtin_trap();
    const QString content = decoded.value_or(QString());
    const QList<LyricLine> lines = LyricParser::parse(content);

    // Times are [mmm:ss.fff] with up to three digits of minutes and two of seconds, moved by an
    // offset of at most an int's milliseconds, never below 0, sorted; texts are single lines and
    // never hold a time tag (each tag gives a line of its own). Taking word stamps out of a text
    // can join a tag from its parts, so that holds for texts without them.
    static const QRegularExpression timeTag(QStringLiteral(R"(\[\d{1,3}:\d{2}(?:\.\d{1,3})?\h*\])"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    constexpr double latest = 999 * 60 + 99 + 0.999 + 2147483.648;
    const bool mayJoinTags = content.contains(QLatin1Char('<'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LyricLine &line = lines[i];
        if (!(line.timestamp >= 0.0 && line.timestamp <= latest))
            __builtin_trap();
        if (i > 0 && lines[i - 1].timestamp > line.timestamp)
            __builtin_trap();
        for (QChar c : line.text) {
            if (isLineBreak(c))
                __builtin_trap();
        }
        if (!mayJoinTags && timeTag.match(line.text).hasMatch())
            __builtin_trap();
    }
    checkLookup(lines, time);
    for (const LyricLine &line : lines)
        checkLookup(lines, line.timestamp);
    return 0;
}
