/*
 * Finds the length of an Ogg Vorbis file by reading every page in order. It keeps the last
 * positive granule position it sees, and the sample rate from the first page whose body starts
 * with a Vorbis identification header. It then divides the one by the other.
 */
#include "OggVorbisDuration.h"

#include "OggPageReader.h"
#include "OggStream.h"

#include "Console.h"

#include <QFile>
#include <QtEndian>

namespace OggVorbisDuration {

std::optional<quint32> parseVorbisSampleRate(QByteArrayView packet)
{
    if (packet.size() < 16)
        return std::nullopt;
    if (packet[0] != 1 || packet.sliced(1, 6) != QByteArrayView("vorbis"))
        return std::nullopt;
    // Byte 0 is the type, bytes 1 to 6 are "vorbis", and the rate sits at bytes 12 to 15, so a
    // 16-byte minimum covers it.
    return qFromLittleEndian<quint32>(packet.data() + 12);
}

std::optional<double> extractOGGDuration(QIODevice &file)
{
    if (!OggStream::startsWithCapturePattern(file))
        return std::nullopt;
    OggPageReader reader(file);
    qint64 lastGranule = 0;
    quint32 sampleRate = 0;
    while (const auto page = reader.readOGGPage()) {
        // The granule of a page on which no packet ends is -1; only positive ones count.
        const auto granule = qFromLittleEndian<qint64>(page->constData() + 6);
        if (granule > 0)
            lastGranule = granule;
        if (sampleRate == 0) {
            // The body starts after the 27-byte page header and its segment table. With byte 26
            // equal to 1, the body starts at byte 28.
            const qsizetype headerLength = 27 + uchar(page->at(26));
            sampleRate = parseVorbisSampleRate(QByteArrayView(*page).sliced(headerLength)).value_or(0);
        }
    }
    if (reader.hasError()) {
        Console::printLine(QStringLiteral("提取OGG时长失败: ") + reader.errorString());
        return std::nullopt;
    }
    // Through qint32, a rate at or above 2^31 turns negative and is refused.
    if (lastGranule <= 0 || qint32(sampleRate) <= 0)
        return std::nullopt;
    // A granule of 441000 at 44100 Hz gives 10 seconds.
    return double(lastGranule) / double(sampleRate);
}

std::optional<double> extractOGGDuration(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return extractOGGDuration(file);
}

} // namespace OggVorbisDuration
