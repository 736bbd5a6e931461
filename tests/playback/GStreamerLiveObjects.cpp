#include "GStreamerLiveObjects.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMutex>
#include <QMutexLocker>

#include <gst/gst.h>

#include <cstring>
#include <utility>

namespace GStreamerLiveObjects {

namespace {

constexpr const char *tracerCategory = "GST_TRACER";
constexpr const char *aliveRecord = "object-alive";

QMutex collectedMutex;
QByteArrayList collected; // the tracer's "object-alive" records of the running count

// The tracer logs each live object as one record in its debug category; only those are kept.
void collectAliveRecord(GstDebugCategory *category, GstDebugLevel level, const gchar *, const gchar *, gint, GObject *,
                        GstDebugMessage *message, gpointer)
{
    if (level != GST_LEVEL_TRACE || std::strcmp(gst_debug_category_get_name(category), tracerCategory) != 0)
        return;
    const gchar *text = gst_debug_message_get(message);
    if (text && std::strncmp(text, aliveRecord, std::strlen(aliveRecord)) == 0) {
        QMutexLocker lock(&collectedMutex);
        collected.append(QByteArray(text));
    }
}

GstTracer *activeLeaksTracer()
{
    GstTracer *found = nullptr;
    GList *tracers = gst_tracing_get_active_tracers();
    for (GList *item = tracers; item; item = item->next) {
        if (!found && g_str_equal(G_OBJECT_TYPE_NAME(item->data), "GstLeaksTracer"))
            found = GST_TRACER(gst_object_ref(item->data));
    }
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

GstDebugCategory *debugCategory(const char *name)
{
    GstDebugCategory *found = nullptr;
    GSList *categories = gst_debug_get_all_categories();
    for (GSList *item = categories; item; item = item->next) {
        auto *category = static_cast<GstDebugCategory *>(item->data);
        if (std::strcmp(gst_debug_category_get_name(category), name) == 0)
            found = category;
    }
    g_slist_free(categories);
    return found;
}

// Asks the tracer to log every live object and keeps the records, without printing them. Its
// "get-live-objects" is not used: in GStreamer 1.22.0 it hands out objects it holds no reference
// to, and releasing its answer would release them.
QByteArrayList aliveRecords(GstTracer *tracer, GstDebugCategory *category)
{
    {
        QMutexLocker lock(&collectedMutex);
        collected.clear();
    }
    const GstDebugLevel threshold = gst_debug_category_get_threshold(category);
    const guint defaultLogRemoved = gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(&collectAliveRecord, nullptr, nullptr);
    gst_debug_category_set_threshold(category, GST_LEVEL_TRACE);

    g_signal_emit_by_name(tracer, "log-live-objects");

    gst_debug_category_set_threshold(category, threshold);
    gst_debug_remove_log_function(&collectAliveRecord);
    if (defaultLogRemoved > 0)
        gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
    QMutexLocker lock(&collectedMutex);
    return std::exchange(collected, {});
}

} // namespace

QString Counts::toString() const
{
    return QStringLiteral("%1 pipelines, %2 elements, %3 buses, %4 messages").arg(pipelines).arg(elements).arg(buses).arg(messages);
}

void trackFromStart()
{
    QByteArray tracers = qgetenv("GST_TRACERS");
    if (tracers.contains("leaks"))
        return;
    if (!tracers.isEmpty())
        tracers.append(';');
    tracers.append("leaks");
    qputenv("GST_TRACERS", tracers);
}

std::optional<Counts> count(QString *error)
{
    if (!gst_is_initialized()) {
        *error = QStringLiteral("GStreamer is not initialised");
        return std::nullopt;
    }
    GstTracer *tracer = activeLeaksTracer();
    GstDebugCategory *category = debugCategory(tracerCategory);
    if (!tracer || !category) {
        *error = QStringLiteral("GStreamer's leaks tracer is not running: call trackFromStart() before GStreamer starts");
        if (tracer)
            gst_object_unref(tracer);
        return std::nullopt;
    }
    const QByteArrayList records = aliveRecords(tracer, category);
    gst_object_unref(tracer);

    Counts counts;
    for (const QByteArray &record : records) {
        // The record as a whole does not read back as a structure (its address field has no
        // parser), so the type name is taken out of its text.
        const QByteArray field = QByteArrayLiteral("type-name=(string)");
        const qsizetype start = record.indexOf(field);
        if (start < 0)
            continue;
        const qsizetype nameStart = start + field.size();
        qsizetype nameEnd = nameStart;
        while (nameEnd < record.size() && record.at(nameEnd) != ',' && record.at(nameEnd) != ';')
            ++nameEnd;
        const GType type = g_type_from_name(record.mid(nameStart, nameEnd - nameStart).constData());
        if (g_type_is_a(type, GST_TYPE_PIPELINE))
            ++counts.pipelines;
        if (g_type_is_a(type, GST_TYPE_ELEMENT))
            ++counts.elements;
        else if (g_type_is_a(type, GST_TYPE_BUS))
            ++counts.buses;
        else if (g_type_is_a(type, GST_TYPE_MESSAGE))
            ++counts.messages;
    }
    return counts;
}

} // namespace GStreamerLiveObjects
