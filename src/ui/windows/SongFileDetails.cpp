#include "SongFileDetails.h"

#include "AdtsFrameWalker.h"
#include "LocalizationManager.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tfilestream.h>

#include <cmath>
#include <unistd.h>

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

// TagLib's stream over a descriptor already checked and opened, named by the file's path so that
// TagLib tells the format by its extension as it does for a path.
class CheckedFileStream : public TagLib::FileStream
{
public:
    // Takes over the descriptor.
    CheckedFileStream(int descriptor, QByteArray name)
        : TagLib::FileStream(descriptor, true), m_name(std::move(name))
    {
    }
    TagLib::FileName name() const override { return m_name.constData(); }

private:
    QByteArray m_name;
};

double roundedTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

Facts read(const QString &path)
{
    Facts facts;
    // The size comes from the file's attributes, which a file without read permission has too.
    const QFileInfo info(path);
    if (info.isFile())
        facts.size = info.size();

    // Only a regular file is opened, TagLib included: it reads the descriptor opened here.
    QFile file;
    if (RegularFile::open(path, file) != RegularFile::Status::ok)
        return facts;
    // Raw ADTS has no container TagLib reads: its frame headers tell the rate and channels.
    if (info.suffix().compare(QLatin1String("aac"), Qt::CaseInsensitive) == 0) {
        if (const auto stream = AdtsFrameWalker::walkFile(file)) {
            facts.openedAsAudio = true;
            facts.sampleRate = stream->sampleRate;
            facts.channels = stream->channels;
        }
        return facts;
    }
    const int descriptor = ::dup(file.handle());
    if (descriptor < 0)
        return facts;
    CheckedFileStream stream(descriptor, QFile::encodeName(path));
    const TagLib::FileRef audio(&stream, true, TagLib::AudioProperties::Average);
    if (!audio.isNull() && audio.audioProperties()) {
        facts.openedAsAudio = true;
        facts.sampleRate = audio.audioProperties()->sampleRate();
        facts.channels = audio.audioProperties()->channels();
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
