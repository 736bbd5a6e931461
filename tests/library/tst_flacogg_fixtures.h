#pragma once

// Byte-level builders for FLAC metadata blocks, Vorbis comment lists and Ogg pages, makers of
// real files through the command-line encoders, and fakes of the scanner's metadata sources.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QBuffer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtEndian>

#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "MetadataSource.h"
#include "MusicFileScanner.h"

#include <cstring>

namespace Fixtures {

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray le64(qint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A comment list; `count` overrides the number of comments written when not negative.
inline QByteArray commentList(const QList<QByteArray> &comments, const QByteArray &vendor = "vendor",
                              qint64 count = -1)
{
    QByteArray b = le32(quint32(vendor.size())) + vendor;
    b += le32(quint32(count < 0 ? comments.size() : count));
    for (const QByteArray &c : comments)
        b += le32(quint32(c.size())) + c;
    return b;
}

// A PICTURE block body with the given lengths; a length of -1 means the real one.
struct Picture
{
    quint32 type = 3;
    QByteArray mime = "image/jpeg";
    QByteArray description;
    QByteArray data;
    qint64 mimeLength = -1;
    qint64 descriptionLength = -1;
    qint64 dataLength = -1;

    QByteArray body() const
    {
        auto len = [](qint64 forced, const QByteArray &real) {
            return be32(quint32(forced < 0 ? real.size() : forced));
        };
        return be32(type) + len(mimeLength, mime) + mime + len(descriptionLength, description) + description
            + be32(1) + be32(1) + be32(24) + be32(0) + len(dataLength, data) + data;
    }
};

// A metadata block header and body; `length` overrides the header's length when not negative.
inline QByteArray flacBlock(int type, const QByteArray &body, bool last = false, qint64 length = -1)
{
    const quint32 size = quint32(length < 0 ? body.size() : length) & 0xFFFFFF;
    QByteArray header(4, '\0');
    header[0] = char((last ? 0x80 : 0) | (type & 0x7F));
    header[1] = char(size >> 16);
    header[2] = char(size >> 8);
    header[3] = char(size);
    return header + body;
}

constexpr int kStreamInfo = 0;
constexpr int kPadding = 1;
constexpr int kVorbisComment = 4;
constexpr int kPicture = 6;

inline QByteArray flacFile(const QList<QByteArray> &blocks)
{
    QByteArray b = "fLaC";
    for (const QByteArray &block : blocks)
        b += block;
    return b;
}

// One Ogg page holding `body` in 255-byte segments (at most 255 of them). A page whose packet
// `continues` on the next page ends without the short segment that closes a packet.
inline QByteArray oggPage(const QByteArray &body, qint64 granule = 0, quint32 sequence = 0, bool continues = false)
{
    QByteArray lacing(body.size() / 255, char(255));
    if (!continues)
        lacing.append(char(body.size() % 255));
    Q_ASSERT(lacing.size() <= 255);
    QByteArray page = "OggS";
    page += char(0);
    page += char(0);
    page += le64(granule);
    page += le32(0x1234);
    page += le32(sequence);
    page += le32(0); // checksum: not verified by the reader
    page += char(lacing.size());
    return page + lacing + body;
}

inline QByteArray vorbisIdentification(quint32 sampleRate)
{
    QByteArray b;
    b += char(1);
    b += "vorbis";
    b += le32(0);
    b += char(2);
    b += le32(sampleRate);
    b += le32(0) + le32(128000) + le32(0);
    b += char(0xB8);
    b += char(1);
    return b;
}

inline QByteArray vorbisCommentPacket(const QByteArray &list)
{
    return QByteArray(1, char(3)) + "vorbis" + list + char(1);
}

inline QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using AudioFixtures::pngImage;

// Runs a command-line tool; false (with a warning) when it fails.
inline bool run(const QString &program, const QStringList &arguments)
{
    QString error;
    if (AudioFixtures::run(program, arguments, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

// A quiet sine wave at the given rate.
inline QString makeWav(const QString &dir, const QString &name, int rate = 44100, double seconds = 0.1)
{
    const QString path = QDir(dir).filePath(name);
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                                     QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                     QStringLiteral("16"), path, QStringLiteral("synth"),
                                     QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440"),
                                     QStringLiteral("vol"), QStringLiteral("0.1")}))
        return {};
    return path;
}

// A real FLAC file with the given tags ("KEY=value") and, when given, an imported picture.
inline QString makeFlac(const QString &dir, const QString &name, const QStringList &tags,
                        const QString &picturePath = {})
{
    const QString wav = makeWav(dir, name + QStringLiteral(".wav"));
    const QString path = QDir(dir).filePath(name);
    if (wav.isEmpty() || !run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"),
                                                       QStringLiteral("-o"), path, wav}))
        return {};
    QStringList arguments{QStringLiteral("--remove-all-tags")};
    for (const QString &tag : tags)
        arguments << QStringLiteral("--set-tag=") + tag;
    if (!picturePath.isEmpty())
        arguments << QStringLiteral("--import-picture-from=") + picturePath;
    arguments << path;
    return run(QStringLiteral("metaflac"), arguments) ? path : QString();
}

// A real Ogg Vorbis file with the given comments ("KEY=value") written by vorbiscomment.
inline QString makeOgg(const QString &dir, const QString &name, const QStringList &tags, int rate = 44100,
                       double seconds = 0.1)
{
    const QString wav = makeWav(dir, name + QStringLiteral(".wav"), rate, seconds);
    const QString path = QDir(dir).filePath(name);
    if (wav.isEmpty() || !run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-q"),
                                                         QStringLiteral("0"), QStringLiteral("-o"), path, wav}))
        return {};
    QStringList arguments{QStringLiteral("-w"), path};
    for (const QString &tag : tags)
        arguments << QStringLiteral("-t") << tag;
    if (tags.isEmpty())
        return path;
    return run(QStringLiteral("vorbiscomment"), arguments) ? path : QString();
}

// A device whose reads fail after the first `goodBytes` bytes, as a failing disk would.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray bytes, qint64 goodBytes)
        : m_bytes(std::move(bytes)), m_goodBytes(goodBytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        if (at >= m_goodBytes) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin(maxSize, qMin<qint64>(m_goodBytes, m_bytes.size()) - at);
        memcpy(data, m_bytes.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_goodBytes;
};

// What a metadata source reports for a file, handed out by a scanner's factory.
struct SourceReport
{
    MetadataLoad<double> duration = MetadataLoad<double>::success(0);
    MetadataLoad<QList<MetadataItem>> items = MetadataLoad<QList<MetadataItem>>::success({});
};

class FakeMetadataSource : public MetadataSource
{
public:
    explicit FakeMetadataSource(SourceReport report) : m_report(std::move(report)) {}
    MetadataLoad<QList<MetadataItem>> loadMetadata() override { return m_report.items; }
    MetadataLoad<double> loadDuration() override { return m_report.duration; }

private:
    SourceReport m_report;
};

inline MetadataSourceFactory reporting(SourceReport report)
{
    return [report](const OpenedAudioFile &) { return std::make_unique<FakeMetadataSource>(report); };
}

inline MetadataItem item(const QString &commonKey, MetadataValue value)
{
    return MetadataItem{commonKey, std::nullopt, std::move(value), std::nullopt};
}

// Runs one of the scanner's readers on a file, with a scanner whose metadata source reports
// `report`; `printed` receives the lines the reader prints.
inline Song readSong(std::optional<Song> (MusicFileScanner::*reader)(const QString &), const QString &path,
                     const SourceReport &report, QStringList *printed = nullptr)
{
    MusicFileScanner scanner(reporting(report));
    ConsoleCapture console;
    const auto song = (scanner.*reader)(path);
    if (printed)
        *printed = console.finish();
    if (!song)
        qFatal("no song for %s", qPrintable(path));
    return *song;
}

// A file of the cover folder; emptyCoverFolder() leaves the folder without files.
inline QString coverFile(const QString &name)
{
    return MusicFileScanner().coverCacheDirectory() + QLatin1Char('/') + name;
}

inline void emptyCoverFolder()
{
    QDir(MusicFileScanner().coverCacheDirectory()).removeRecursively();
}

// Rows of a cover test: whether the metadata source gives artwork (red), whether the file carries
// its own picture (blue), and the colour of the stored cover (invalid: "default_album").
inline void addCoverSourceRows()
{
    QTest::addColumn<bool>("sourceArtwork");
    QTest::addColumn<bool>("filePicture");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("source artwork wins") << true << true << QColor(Qt::red);
    QTest::newRow("file picture without source artwork") << false << true << QColor(Qt::blue);
    QTest::newRow("no picture at all") << false << false << QColor();
}

inline SourceReport reportWithArtwork(bool artwork)
{
    SourceReport report;
    if (artwork)
        report.items = MetadataLoad<QList<MetadataItem>>::success(
            {item(MetadataCommonKey::artwork, pngImage(Qt::red)), item(MetadataCommonKey::artist, QStringLiteral("Source"))});
    return report;
}

// The colour of the middle pixel of a stored cover file.
inline QColor coverColour(const QString &path)
{
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

inline bool similar(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace Fixtures
