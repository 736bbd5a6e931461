#pragma once

#include "OpenedAudioFile.h"

#include <QByteArray>
#include <QException>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// What the tag reader needs of an audio file's metadata: its duration, and an ordered list of
// items, each with an optional common key, an optional identifier and a value. The system's
// source reads the file with TagLib (GStreamer's discoverer for what TagLib cannot open); tests
// install their own source to hand the reader exact item lists.

// The common keys a source may give an item.
namespace MetadataCommonKey {
inline const QString title = QStringLiteral("title");
inline const QString artist = QStringLiteral("artist");
inline const QString albumName = QStringLiteral("albumName");
inline const QString creationDate = QStringLiteral("creationDate");
inline const QString artwork = QStringLiteral("artwork");
} // namespace MetadataCommonKey

// An item's value: absent (or of a kind the reader does not use), text, number or bytes.
using MetadataValue = std::variant<std::monostate, QString, qint64, QByteArray>;

struct MetadataItem
{
    std::optional<QString> commonKey;
    std::optional<QString> identifier; // "TCON", "©gen", "trkn", "APIC", ...
    MetadataValue value;
    // Set when the value could not be loaded; the reader then skips the item.
    std::optional<QString> valueError;
};

// A loaded value, or the description of why it could not be loaded.
template <typename T>
struct MetadataLoad
{
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
    static MetadataLoad success(T v) { return {std::move(v), {}}; }
    static MetadataLoad failure(QString description) { return {std::nullopt, std::move(description)}; }
};

// One file's metadata. Each load may be called once; a source is used by one thread at a time.
class MetadataSource
{
public:
    virtual ~MetadataSource() = default;

    virtual MetadataLoad<QList<MetadataItem>> loadMetadata() = 0;
    // Seconds; infinite or NaN for an indefinite duration.
    virtual MetadataLoad<double> loadDuration() = 0;
};

// A load failure that a reader passes on as it came: the scan prints its description unchanged.
class MetadataLoadError : public QException
{
public:
    explicit MetadataLoadError(QString description)
        : m_description(std::move(description)), m_what(m_description.toUtf8()) {}

    QString errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw *this; }
    MetadataLoadError *clone() const override { return new MetadataLoadError(*this); }

private:
    QString m_description;
    QByteArray m_what;
};

// Makes the source of one file, given the file opened for its readers (its path is file.path()).
// A source reads through that file, never by the path. Called on the scanning thread.
using MetadataSourceFactory = std::function<std::unique_ptr<MetadataSource>(const OpenedAudioFile &file)>;

namespace MetadataSources {

// TagLib for the formats it opens; raw ADTS .aac by its frame headers (and a leading ID3 tag);
// GStreamer's discoverer for the rest.
MetadataSourceFactory systemFactory();

// The factory new scanners use: the system's unless a test installed another.
MetadataSourceFactory currentFactory();
// Installs a factory for every scanner made afterwards; an empty one restores the system's.
void setFactory(MetadataSourceFactory factory);

} // namespace MetadataSources
