#include "SongFileDetails.h"

#include "LocalizationManager.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

#include <cmath>

namespace SongFileDetails {

namespace {

// The number with at most `decimals` fraction digits, trailing zeros dropped.
QString shortDecimal(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

double roundedTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

Facts read(const QString &path)
{
    Facts facts;
    const QFileInfo info(path);
    if (info.exists() && info.isFile())
        facts.size = info.size();

    const TagLib::FileRef file(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
    if (!file.isNull() && file.audioProperties()) {
        facts.openedAsAudio = true;
        facts.sampleRate = file.audioProperties()->sampleRate();
        facts.channels = file.audioProperties()->channels();
    }
    return facts;
}

QString byteCount(qint64 bytes)
{
    // The unit is chosen after rounding, so 999,999 bytes read "1 MB" rather than "1000 KB".
    const double kilobytes = roundedTo(double(bytes) / 1e3, 0);
    if (kilobytes < 1000)
        return shortDecimal(kilobytes, 0) + QStringLiteral(" KB");
    const double megabytes = roundedTo(double(bytes) / 1e6, 1);
    if (megabytes < 1000)
        return shortDecimal(megabytes, 1) + QStringLiteral(" MB");
    return shortDecimal(roundedTo(double(bytes) / 1e9, 2), 2) + QStringLiteral(" GB");
}

QString format(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toUpper();
}

QString sampleRate(int hertz) { return QString::number(hertz) + QStringLiteral(" Hz"); }

QString channels(int count, const LocalizationManager &localization)
{
    if (count == 2)
        return localization.localizedString(QStringLiteral("stereo"));
    if (count == 1)
        return localization.localizedString(QStringLiteral("mono"));
    return QString::number(count) + QStringLiteral(" channels");
}

std::optional<QString> bitrate(qint64 bytes, double seconds)
{
    if (!(seconds > 0))
        return std::nullopt;
    return QString::asprintf("%.0f kbps", double(bytes) * 8 / seconds / 1000);
}

Texts texts(const Facts &facts, const QString &path, double duration, const LocalizationManager &localization)
{
    const QString unknown = localization.localizedString(QStringLiteral("unknown"));
    Texts result;
    result.fileSize = facts.size ? byteCount(*facts.size) : unknown;
    if (!facts.openedAsAudio) {
        result.audioFormat = result.bitrate = result.sampleRate = result.channels = unknown;
        return result;
    }
    result.audioFormat = format(path);
    result.sampleRate = sampleRate(facts.sampleRate);
    result.channels = channels(facts.channels, localization);
    const std::optional<QString> rate = facts.size ? bitrate(*facts.size, duration) : std::nullopt;
    result.bitrate = rate.value_or(unknown);
    return result;
}

} // namespace SongFileDetails
