/*
 * Defines a GStreamer base-sink subclass, registered under elementName, that discards every
 * buffer. It copies the string values of each tag event it receives into process-wide lists. The
 * type is registered lazily, once. Its class init hooks the event and render virtuals and chains
 * events on to the parent class. Streaming threads record and the test thread reads or clears, so
 * a single mutex guards both lists.
 */
#include "TagRecordingSink.h"

#include <QMutex>
#include <QMutexLocker>

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

namespace {

QMutex receivedMutex;
QStringList texts;
QStringList titles;

// These structs add no fields. They only give GType the instance and class sizes, and each must
// start with its parent struct.
struct RecordingSink
{
    GstBaseSink parent;
};

struct RecordingSinkClass
{
    GstBaseSinkClass parent;
};

// This is set in initClass before any instance exists, and handleEvent needs it to chain up.
GstBaseSinkClass *baseClass = nullptr;

void recordTags(const GstTagList *tags)
{
    QMutexLocker lock(&receivedMutex);
    const gint count = gst_tag_list_n_tags(tags);
    for (gint i = 0; i < count; ++i) {
        const gchar *tag = gst_tag_list_nth_tag_name(tags, guint(i));
        const guint values = gst_tag_list_get_tag_size(tags, tag);
        // A tag can hold several values. Each string value is recorded, and non-string or null
        // values are skipped.
        for (guint j = 0; j < values; ++j) {
            const GValue *value = gst_tag_list_get_value_index(tags, tag, j);
            if (!G_VALUE_HOLDS_STRING(value) || !g_value_get_string(value))
                continue;
            const QString text = QString::fromUtf8(g_value_get_string(value));
            texts.append(text);
            // Titles are also appended to titles, so titles is an ordered subset of texts.
            if (g_str_equal(tag, GST_TAG_TITLE))
                titles.append(text);
        }
    }
}

gboolean handleEvent(GstBaseSink *sink, GstEvent *event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        GstTagList *tags = nullptr;
        gst_event_parse_tag(event, &tags);
        recordTags(tags);
    }
    // Every event, tag or not, goes on to the base class. Without this, the base sink would not
    // handle events such as end-of-stream.
    return baseClass->event(sink, event);
}

GstFlowReturn dropBuffer(GstBaseSink *, GstBuffer *)
{
    // Returning OK accepts and drops the buffer, so the stream keeps flowing.
    return GST_FLOW_OK;
}

void initClass(gpointer klass, gpointer)
{
    baseClass = GST_BASE_SINK_CLASS(g_type_class_peek_parent(klass));
    auto *elementClass = GST_ELEMENT_CLASS(klass);
    // ANY caps let the sink link after any element.
    static GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    gst_element_class_set_static_metadata(elementClass, "Tag recording sink", "Sink/Audio",
                                          "Keeps the tags it receives, for tests", "Quavermill");
    auto *sinkClass = GST_BASE_SINK_CLASS(klass);
    sinkClass->event = &handleEvent;
    sinkClass->render = &dropBuffer;
}

GType recordingSinkType()
{
    // A function-local static registers the type only once, even under concurrent first calls.
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(RecordingSinkClass);
        info.class_init = &initClass;
        info.instance_size = sizeof(RecordingSink);
        return g_type_register_static(GST_TYPE_BASE_SINK, "QuavermillTagRecordingSink", &info, GTypeFlags(0));
    }();
    return type;
}

} // namespace

namespace TagRecordingSink {

bool registerElement()
{
    // A null plugin registers the element for this process only. Rank none keeps autoplugging from
    // choosing it.
    return gst_element_register(nullptr, elementName, GST_RANK_NONE, recordingSinkType());
}

QStringList receivedTexts()
{
    QMutexLocker lock(&receivedMutex);
    // The caller gets a copy taken under the lock.
    return texts;
}

QStringList receivedTitles()
{
    QMutexLocker lock(&receivedMutex);
    return titles;
}

void clear()
{
    QMutexLocker lock(&receivedMutex);
    texts.clear();
    titles.clear();
}

} // namespace TagRecordingSink
