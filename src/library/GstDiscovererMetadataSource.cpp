/*
 * Reads an audio file's duration and tags through GStreamer's discoverer and turns them into
 * MetadataItem lists. discover() runs at most once per source, from whichever load method is
 * called first. It initialises GStreamer once per process, builds a discoverer, points it at the
 * already open descriptor, and stores the duration, the items or an error text. allTags merges the
 * tags of every stream, itemsOf maps them to items, and imageBytes picks the cover through
 * CoverChoice. Both loaders report the same stored outcome, so a failure at the first call repeats
 * at every later one.
 */
#include "GstDiscovererMetadataSource.h"

#include "CoverChoice.h"

#include <QUrl>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/tag/tag.h>

#include <limits>
#include <mutex>

namespace {

// Per-file limit handed to gst_discoverer_new; a probe that runs past it yields a result other
// than OK and lands in discover()'s error branch.
constexpr GstClockTime discoveryTimeout = 10 * GST_SECOND;

bool initialiseGStreamer(QString *error)
{
    // call_once runs gst_init_check at most once per process, and a failed initialisation is never
    // retried: every later caller gets the same stored text.
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
        GError *gerror = nullptr;
        if (!gst_init_check(nullptr, nullptr, &gerror)) {
            failure = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("GStreamer could not be initialised");
            g_clear_error(&gerror);
        }
    });
    *error = failure;
    // An empty failure text means success, and *error is then cleared to empty too.
    return failure.isEmpty();
}

std::optional<QString> tagText(const GstTagList *tags, const char *name)
{
    gchar *value = nullptr;
    // An absent tag gives nullopt, so addCommon appends nothing for it.
    if (!gst_tag_list_get_string(tags, name, &value))
        return std::nullopt;
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

std::optional<QString> yearText(const GstTagList *tags)
{
    GstDateTime *dateTime = nullptr;
    // A full date-time wins and is kept as its whole ISO 8601 text; only a plain GDate is cut down
    // to its year, e.g. "2003".
    if (gst_tag_list_get_date_time(tags, GST_TAG_DATE_TIME, &dateTime)) {
        gchar *text = gst_date_time_to_iso8601_string(dateTime);
        const QString result = QString::fromUtf8(text);
        g_free(text);
        gst_date_time_unref(dateTime);
        return result;
    }
    GDate *date = nullptr;
    if (gst_tag_list_get_date(tags, GST_TAG_DATE, &date)) {
        const QString result = QString::number(g_date_get_year(date));
        g_date_free(date);
        return result;
    }
    return std::nullopt;
}

// Whether the image's caps mark it as the front cover.
bool isFrontCover(GstSample *sample)
{
    const GstCaps *caps = gst_sample_get_caps(sample);
    const GstStructure *structure = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const GValue *type = structure ? gst_structure_get_value(structure, "image-type") : nullptr;
    // Only the first caps structure is consulted; a missing field or a non-enum value counts as
    // not the front cover.
    return type && G_VALUE_HOLDS_ENUM(type) && g_value_get_enum(type) == GST_TAG_IMAGE_TYPE_FRONT_COVER;
}

// The cover among the images the tags hold: the front cover, else the first image.
std::optional<QByteArray> imageBytes(const GstTagList *tags)
{
    CoverChoice<QByteArray> choice;
    const guint count = gst_tag_list_get_tag_size(tags, GST_TAG_IMAGE);
    // The loop stops as soon as the choice reports itself settled, so later images are never
    // fetched.
    for (guint i = 0; i < count && !choice.settled(); ++i) {
        GstSample *sample = nullptr;
        if (!gst_tag_list_get_sample_index(tags, GST_TAG_IMAGE, i, &sample))
            continue;
        const bool front = isFrontCover(sample);
        // The buffer is fetched and mapped only when the choice wants an image of this kind,
        // sparing copies it would discard.
        GstBuffer *buffer = choice.wants(front) ? gst_sample_get_buffer(sample) : nullptr;
        if (buffer) {
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                // An empty buffer is never offered.
                if (map.size > 0)
                    choice.offer(QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size)), front);
                gst_buffer_unmap(buffer, &map);
            }
        }
        // Each fetched sample is released on every pass, whether or not it was offered.
        gst_sample_unref(sample);
    }
    return choice.chosen();
}

QList<MetadataItem> itemsOf(const GstTagList *tags)
{
    QList<MetadataItem> items;
    if (!tags)
        return items;
    const auto addCommon = [&items](const QString &key, const char *tag, std::optional<QString> text) {
        if (text)
            items.append({key, QString::fromLatin1(tag), *text, std::nullopt});
    };
    addCommon(MetadataCommonKey::title, GST_TAG_TITLE, tagText(tags, GST_TAG_TITLE));
    addCommon(MetadataCommonKey::artist, GST_TAG_ARTIST, tagText(tags, GST_TAG_ARTIST));
    addCommon(MetadataCommonKey::albumName, GST_TAG_ALBUM, tagText(tags, GST_TAG_ALBUM));
    // The key is the date-time tag name even when the year came from GST_TAG_DATE.
    addCommon(MetadataCommonKey::creationDate, GST_TAG_DATE_TIME, yearText(tags));
    // Genre and track number have no common key and are stored under the ID3-style names TCON and
    // TRCK.
    if (const auto genre = tagText(tags, GST_TAG_GENRE))
        items.append({std::nullopt, QStringLiteral("TCON"), *genre, std::nullopt});
    guint track = 0;
    if (gst_tag_list_get_uint(tags, GST_TAG_TRACK_NUMBER, &track))
        items.append({std::nullopt, QStringLiteral("TRCK"), qint64(track), std::nullopt});
    if (const auto image = imageBytes(tags))
        items.append({MetadataCommonKey::artwork, QString::fromLatin1(GST_TAG_IMAGE), *image, std::nullopt});
    return items;
}

// The tags of every stream of the file, merged (the first stream's value wins). The caller
// owns the list.
GstTagList *allTags(GstDiscovererInfo *info)
{
    GstTagList *merged = gst_tag_list_new_empty();
    GList *streams = gst_discoverer_info_get_stream_list(info);
    for (GList *stream = streams; stream; stream = stream->next) {
        const GstTagList *tags = gst_discoverer_stream_info_get_tags(GST_DISCOVERER_STREAM_INFO(stream->data));
        if (tags)
            gst_tag_list_insert(merged, tags, GST_TAG_MERGE_KEEP);
    }
    gst_discoverer_stream_info_list_free(streams);
    return merged;
}

} // namespace

GstDiscovererMetadataSource::GstDiscovererMetadataSource(OpenedAudioFile file)
    : m_file(std::move(file))
{
}

void GstDiscovererMetadataSource::discover()
{
    if (m_discovered)
        return;
    // Set before any work, so a failed discovery is remembered rather than repeated.
    m_discovered = true;
    if (!m_file.isOpen()) {
        m_error = RegularFile::describe(m_file.status(), m_file.path());
        return;
    }
    if (!initialiseGStreamer(&m_error))
        return;
    GError *gerror = nullptr;
    GstDiscoverer *discoverer = gst_discoverer_new(discoveryTimeout, &gerror);
    if (!discoverer) {
        m_error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("The discoverer could not be made");
        g_clear_error(&gerror);
        return;
    }
    // The discoverer opens the open file itself, never the path: /proc/self/fd/N names the file this
    // descriptor holds, whatever is at the path now. Its own open gives it a descriptor of its own,
    // so nothing it does can touch another file that later gets our number.
    const QByteArray uri = QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(m_file.descriptor())).toEncoded();
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), &gerror);
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        const GstClockTime duration = gst_discoverer_info_get_duration(info);
        // An unknown duration is reported as infinity rather than 0; 90500000000 ns gives 90.5
        // seconds.
        m_duration = GST_CLOCK_TIME_IS_VALID(duration) ? double(duration) / GST_SECOND
                                                       : std::numeric_limits<double>::infinity();
        GstTagList *tags = allTags(info);
        m_items = itemsOf(tags);
        gst_tag_list_unref(tags);
    } else {
        // Any result other than OK, a timeout included, becomes the stored error text.
        m_error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("The file could not be read as audio");
    }
    // Cleared on every path, whether or not discovery succeeded.
    g_clear_error(&gerror);
    if (info)
        gst_discoverer_info_unref(info);
    g_object_unref(discoverer);
}

MetadataLoad<QList<MetadataItem>> GstDiscovererMetadataSource::loadMetadata()
{
    discover();
    // A stored error always takes precedence; items are returned only after a clean discovery.
    if (!m_error.isEmpty())
        return MetadataLoad<QList<MetadataItem>>::failure(m_error);
    return MetadataLoad<QList<MetadataItem>>::success(m_items);
}

MetadataLoad<double> GstDiscovererMetadataSource::loadDuration()
{
    discover();
    if (!m_error.isEmpty())
        return MetadataLoad<double>::failure(m_error);
    return MetadataLoad<double>::success(m_duration);
}
