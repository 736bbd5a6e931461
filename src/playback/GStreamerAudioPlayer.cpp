#include "GStreamerAudioPlayer.h"

#include "AudioFileOpener.h"
#include "MpegFrameWalker.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>
#include <QUrl>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// playbin's GstPlayFlags: decode audio only (a cover picture in a tag must not open a video
// branch). The volume is not playbin's soft volume: in GStreamer 1.22 the volume element that
// playsink makes for it is never released, one per pipeline. A volume element of the player's
// own, in front of the output, keeps the volume in software instead, so every sink honours it.
constexpr guint playFlagAudio = 1u << 1;
constexpr const char *volumeElementName = "quavermill-volume";
// A preroll or seek that takes longer than this is treated as a failure instead of a hang.
constexpr GstClockTime stateChangeTimeout = 10 * GST_SECOND;
constexpr GstClockTime stateChangeSlice = 20 * GST_MSECOND;

QString errorText(GError *error)
{
    return error ? QString::fromUtf8(error->message) : QStringLiteral("Unknown error");
}

// Waits for a pending state change (a preroll) to finish or fail. An error stops the streaming
// thread that would complete it, so waiting on after one would only block the main thread until
// the timeout.
GstStateChangeReturn awaitStateChange(GstElement *pipeline, GstStateChangeReturn result,
                                      const std::atomic<int> &errorsPosted)
{
    const int errorsBefore = errorsPosted.load();
    const QDeadlineTimer deadline{std::chrono::nanoseconds(stateChangeTimeout)};
    while (result == GST_STATE_CHANGE_ASYNC && !deadline.hasExpired() && errorsPosted.load() == errorsBefore)
        result = gst_element_get_state(pipeline, nullptr, nullptr, stateChangeSlice);
    return result;
}

gint64 toNanoseconds(double seconds)
{
    return gint64(std::llround(seconds * double(GST_SECOND)));
}

// The text cut after GStreamerAudioPlayer::maxOutputTextLength characters, or nothing when it is
// no longer. Invalid UTF-8 is walked without reading past the end.
std::optional<std::string> boundedText(const gchar *text)
{
    const gchar *end = text + std::strlen(text);
    const gchar *cut = text;
    for (int characters = 0; characters < GStreamerAudioPlayer::maxOutputTextLength; ++characters) {
        cut = g_utf8_find_next_char(cut, end);
        if (!cut)
            return std::nullopt;
    }
    return std::string(text, cut);
}

// A copy of the tags with every text cut to the bound, or null when none is longer.
GstTagList *boundedTags(const GstTagList *tags)
{
    GstTagList *bounded = nullptr;
    const gint count = gst_tag_list_n_tags(tags);
    for (gint i = 0; i < count; ++i) {
        const gchar *tag = gst_tag_list_nth_tag_name(tags, guint(i));
        const guint values = gst_tag_list_get_tag_size(tags, tag);
        std::vector<std::optional<std::string>> cuts;
        bool anyCut = false;
        for (guint j = 0; j < values; ++j) {
            const GValue *value = gst_tag_list_get_value_index(tags, tag, j);
            const gchar *text = G_VALUE_HOLDS_STRING(value) ? g_value_get_string(value) : nullptr;
            cuts.push_back(text ? boundedText(text) : std::nullopt);
            anyCut = anyCut || cuts.back();
        }
        if (!anyCut)
            continue;
        if (!bounded)
            bounded = gst_tag_list_copy(tags);
        // The tag's values go back in their order, the long ones cut.
        gst_tag_list_remove_tag(bounded, tag);
        for (guint j = 0; j < values; ++j) {
            if (!cuts[j]) {
                gst_tag_list_add_value(bounded, GST_TAG_MERGE_APPEND, tag, gst_tag_list_get_value_index(tags, tag, j));
                continue;
            }
            GValue shorter = G_VALUE_INIT;
            g_value_init(&shorter, G_TYPE_STRING);
            g_value_set_string(&shorter, cuts[j]->c_str());
            gst_tag_list_add_value(bounded, GST_TAG_MERGE_APPEND, tag, &shorter);
            g_value_unset(&shorter);
        }
    }
    return bounded;
}

// The output names its stream and media after the tags it is handed (pulsesink sets the stream's
// name from the title), and a sound server refuses a name of a megabyte: every text in a tag
// event that reaches the output is cut to a sane length.
GstPadProbeReturn boundTagsForOutput(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_TAG)
        return GST_PAD_PROBE_OK;
    GstTagList *tags = nullptr;
    gst_event_parse_tag(event, &tags);
    GstTagList *bounded = boundedTags(tags);
    if (!bounded)
        return GST_PAD_PROBE_OK;
    GstEvent *replacement = gst_event_new_tag(bounded);
    gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replacement;
    return GST_PAD_PROBE_OK;
}

} // namespace

// The bytes of an in-memory file and the read position that appsrc's callbacks move. The
// callbacks run on streaming threads; the data never changes after creation.
struct GStreamerAudioPlayer::MemorySource
{
    QByteArray data;
    std::atomic<quint64> offset{0};

    static void needData(GstAppSrc *source, guint length, gpointer self)
    {
        auto *memory = static_cast<MemorySource *>(self);
        const quint64 size = quint64(memory->data.size());
        const quint64 start = memory->offset.load();
        if (start >= size) {
            gst_app_src_end_of_stream(source);
            return;
        }
        const quint64 count = std::min<quint64>(length ? length : 4096, size - start);
        GstBuffer *buffer = gst_buffer_new_memdup(memory->data.constData() + start, gsize(count));
        GST_BUFFER_OFFSET(buffer) = start;
        memory->offset.store(start + count);
        gst_app_src_push_buffer(source, buffer);
    }

    static gboolean seekData(GstAppSrc *, guint64 offset, gpointer self)
    {
        auto *memory = static_cast<MemorySource *>(self);
        if (offset > quint64(memory->data.size()))
            return FALSE;
        memory->offset.store(offset);
        return TRUE;
    }

    static void sourceSetup(GstElement *, GstElement *source, gpointer self)
    {
        auto *memory = static_cast<MemorySource *>(self);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = &MemorySource::needData;
        callbacks.seek_data = &MemorySource::seekData;
        g_object_set(source, "stream-type", GST_APP_STREAM_TYPE_RANDOM_ACCESS, "format", GST_FORMAT_BYTES,
                     "size", gint64(memory->data.size()), nullptr);
        gst_app_src_set_callbacks(GST_APP_SRC(source), &callbacks, memory, nullptr);
    }
};

GStreamerAudioPlayer::GStreamerAudioPlayer(std::shared_ptr<MemorySource> memory)
    : m_memory(std::move(memory))
{
}

GStreamerAudioPlayer::~GStreamerAudioPlayer()
{
    if (!m_pipeline)
        return;
    // Going to NULL joins the streaming threads, so no callback can reach this object afterwards;
    // messages already queued for it are dropped with it by Qt.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    if (m_volumeElement)
        gst_object_unref(m_volumeElement);
    gst_object_unref(m_pipeline);
}

std::unique_ptr<GStreamerAudioPlayer> GStreamerAudioPlayer::openData(const QByteArray &data,
                                                                     const QString &sinkDescription, QString *error)
{
    auto memory = std::make_shared<MemorySource>();
    memory->data = data;
    std::unique_ptr<GStreamerAudioPlayer> player(new GStreamerAudioPlayer(memory));
    if (!player->open(QStringLiteral("appsrc://"), sinkDescription, error))
        return nullptr;
    return player;
}

std::unique_ptr<GStreamerAudioPlayer> GStreamerAudioPlayer::openFile(const QString &filePath,
                                                                     const QString &sinkDescription, QString *error)
{
    std::unique_ptr<GStreamerAudioPlayer> player(new GStreamerAudioPlayer(nullptr));
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(filePath).toEncoded());
    if (!player->open(uri, sinkDescription, error))
        return nullptr;
    return player;
}

bool GStreamerAudioPlayer::open(const QString &uri, const QString &sinkDescription, QString *error)
{
    if (!GStreamerAudioPlayerFactory::initialize(error))
        return false;
    m_pipeline = gst_element_factory_make("playbin", nullptr);
    if (!m_pipeline) {
        *error = QStringLiteral("GStreamer's playbin element is not installed");
        return false;
    }
    gst_object_ref_sink(m_pipeline);

    GError *parseError = nullptr;
    const QString output = QStringLiteral("volume name=%1 ! %2").arg(QLatin1String(volumeElementName), sinkDescription);
    GstElement *sink = gst_parse_bin_from_description(output.toUtf8().constData(), TRUE, &parseError);
    if (!sink) {
        *error = QStringLiteral("Cannot create the audio output \"%1\": %2").arg(sinkDescription, errorText(parseError));
        g_clear_error(&parseError);
        return false;
    }
    GstPad *input = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &boundTagsForOutput, nullptr, nullptr);
    gst_object_unref(input);
    m_volumeElement = gst_bin_get_by_name(GST_BIN(sink), volumeElementName);
    g_object_set(m_volumeElement, "volume", double(m_volume), nullptr);
    g_object_set(m_pipeline, "uri", uri.toUtf8().constData(), "audio-sink", sink, "flags", playFlagAudio, nullptr);
    if (m_memory)
        g_signal_connect(m_pipeline, "source-setup", G_CALLBACK(&MemorySource::sourceSetup), m_memory.get());

    GstBus *bus = gst_element_get_bus(m_pipeline);
    const GstBusSyncHandler handler = [](GstBus *, GstMessage *message, gpointer self) -> GstBusSyncReply {
        static_cast<GStreamerAudioPlayer *>(self)->onBusMessage(message);
        // Everything of interest has been handed on; nothing needs the bus queue. A handler that
        // drops a message owns it and must release it: a message kept alive holds its source
        // element, and through the state changes it reports, the whole pipeline.
        gst_message_unref(message);
        return GST_BUS_DROP;
    };
    gst_bus_set_sync_handler(bus, handler, this, nullptr);
    gst_object_unref(bus);

    if (!waitForPreroll(error) || !markPrerolled(error))
        return false;
    gint audioStreams = 0;
    g_object_get(m_pipeline, "n-audio", &audioStreams, nullptr);
    if (audioStreams < 1) {
        *error = QStringLiteral("The file holds no audio stream");
        return false;
    }
    gint64 length = 0;
    if (gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &length) && length > 0)
        m_knownDuration = double(length) / double(GST_SECOND);
    return true;
}

bool GStreamerAudioPlayer::markPrerolled(QString *error)
{
    // An error posted after the preroll succeeded but before this point was kept as an opening
    // error; the pipeline has stopped on it, so the opening fails with it rather than hang silent.
    QMutexLocker lock(&m_errorMutex);
    if (!m_firstError.isEmpty()) {
        *error = m_firstError;
        return false;
    }
    m_prerolled = true;
    return true;
}

bool GStreamerAudioPlayer::waitForPreroll(QString *error)
{
    const GstStateChangeReturn result =
        awaitStateChange(m_pipeline, gst_element_set_state(m_pipeline, GST_STATE_PAUSED), m_errorsPosted);
    if (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL)
        return true;
    QMutexLocker lock(&m_errorMutex);
    if (!m_firstError.isEmpty())
        *error = m_firstError;
    else if (result == GST_STATE_CHANGE_ASYNC)
        *error = QStringLiteral("Timed out while opening the audio");
    else
        *error = QStringLiteral("The audio cannot be decoded");
    return false;
}

void GStreamerAudioPlayer::onBusMessage(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        QMetaObject::invokeMethod(this, [this] { handleEndOfStream(); }, Qt::QueuedConnection);
        break;
    case GST_MESSAGE_ERROR: {
        ++m_errorsPosted;
        GError *gerror = nullptr;
        gst_message_parse_error(message, &gerror, nullptr);
        const QString text = errorText(gerror);
        // The stream's own data is broken (a decoder or demuxer gave up): playing it again cannot
        // get further. Other errors (the output device, reading the file) may pass.
        const bool brokenStream = gerror && gerror->domain == GST_STREAM_ERROR;
        g_clear_error(&gerror);
        {
            QMutexLocker lock(&m_errorMutex);
            if (!m_prerolled) {
                // An error while opening is the load's failure, reported by the creator.
                if (m_firstError.isEmpty())
                    m_firstError = text;
                break;
            }
        }
        QMetaObject::invokeMethod(this, [this, text, brokenStream] { handleError(text, brokenStream); },
                                  Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

void GStreamerAudioPlayer::handleEndOfStream()
{
    // An end that raced with a pause still ends the song; only a failed or finished one has none.
    if (m_failed || m_atEnd)
        return;
    if (m_loopsLeft > 0) {
        --m_loopsLeft;
        seekTo(0.0);
        return;
    }
    m_atEnd = true;
    m_loopsLeft = m_numberOfLoops;
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    emit finishedPlaying(true);
}

void GStreamerAudioPlayer::handleError(const QString &message, bool brokenStream)
{
    if (m_failed || m_atEnd)
        return;
    // A failed pipeline cannot go on; remember where it was so that play() can reopen it there.
    m_positionAtFailure = currentTime();
    m_failed = true;
    if (!brokenStream) {
        gst_element_set_state(m_pipeline, GST_STATE_READY);
        emit decodeErrorOccurred(message);
        return;
    }
    // Broken data ends the sound here, as an end that did not succeed. The pipeline is taken down
    // whole: reopened, a stream that broke once can stall in the demuxer instead of failing again.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    qWarning().noquote() << "Audio stream ended by an error:" << message;
    m_brokenStreamError = message;
    emit finishedPlaying(false);
}

void GStreamerAudioPlayer::play()
{
    if (!m_brokenStreamError.isEmpty()) {
        // The data cannot get further than last time; the song has to be loaded anew.
        emit decodeErrorOccurred(m_brokenStreamError);
        return;
    }
    if (m_failed) {
        QString error;
        {
            // Errors of the reopening are its own, reported here like an opening's.
            QMutexLocker lock(&m_errorMutex);
            m_firstError.clear();
            m_prerolled = false;
        }
        if (!waitForPreroll(&error) || !markPrerolled(&error)) {
            emit decodeErrorOccurred(error);
            return;
        }
        m_failed = false;
        seekTo(m_positionAtFailure);
    }
    if (m_atEnd) {
        m_atEnd = false;
        seekTo(0.0);
    }
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

void GStreamerAudioPlayer::pause()
{
    if (!m_failed)
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
}

void GStreamerAudioPlayer::stop()
{
    pause();
    m_loopsLeft = m_numberOfLoops;
    setCurrentTime(0.0);
}

void GStreamerAudioPlayer::replaceEstimatedLength(QIODevice &bytes, bool inMemory)
{
    const auto start = MpegFrameWalker::needsCount(bytes);
    if (start)
        m_countedDuration = inMemory ? MpegFrameWalker::countedLength(bytes, *start).value_or(0.0) : 0.0;
}

double GStreamerAudioPlayer::duration() const
{
    if (m_countedDuration)
        return *m_countedDuration;
    gint64 length = 0;
    if (!m_failed && gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &length) && length > 0)
        return double(length) / double(GST_SECOND);
    return m_knownDuration;
}

double GStreamerAudioPlayer::currentTime() const
{
    if (m_failed)
        return m_positionAtFailure;
    if (m_atEnd)
        return 0.0;
    gint64 position = 0;
    if (gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) && position >= 0)
        return double(position) / double(GST_SECOND);
    return 0.0;
}

void GStreamerAudioPlayer::setCurrentTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    if (m_failed) {
        m_positionAtFailure = seconds;
        return;
    }
    m_atEnd = false;
    seekTo(seconds);
}

void GStreamerAudioPlayer::seekTo(double seconds)
{
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, flags, toNanoseconds(seconds)))
        return;
    // A flushing seek prerolls again; waiting for it makes the new position readable at once.
    awaitStateChange(m_pipeline, GST_STATE_CHANGE_ASYNC, m_errorsPosted);
}

void GStreamerAudioPlayer::setVolume(float volume)
{
    m_volume = usableVolume(volume, m_volume);
    g_object_set(m_volumeElement, "volume", double(m_volume), nullptr);
}

void GStreamerAudioPlayer::setNumberOfLoops(int loops)
{
    m_numberOfLoops = std::max(loops, 0);
    m_loopsLeft = m_numberOfLoops;
}

GStreamerAudioPlayerFactory::GStreamerAudioPlayerFactory(QString sinkDescription)
    : m_sinkDescription(std::move(sinkDescription))
{
}

bool GStreamerAudioPlayerFactory::initialize(QString *error)
{
    static std::once_flag once;
    static QString initError;
    std::call_once(once, [] {
        GError *gerror = nullptr;
        if (!gst_init_check(nullptr, nullptr, &gerror))
            initError = QStringLiteral("GStreamer cannot start: ") + errorText(gerror);
        g_clear_error(&gerror);
    });
    if (!initError.isEmpty() && error)
        *error = initError;
    return initError.isEmpty();
}

std::unique_ptr<AudioPlayer> GStreamerAudioPlayerFactory::createFromData(const QByteArray &data,
                                                                         const QString &typeHint, QString *error)
{
    // GStreamer's typefinder recognises the format from the bytes; the hint tells only which
    // songs are MP3s, whose length may need counting.
    auto player = GStreamerAudioPlayer::openData(data, m_sinkDescription, error);
    if (player && isMpegAudio(typeHint)) {
        QBuffer bytes;
        bytes.setData(data);
        bytes.open(QIODevice::ReadOnly);
        player->replaceEstimatedLength(bytes, true);
    }
    return player;
}

std::unique_ptr<AudioPlayer> GStreamerAudioPlayerFactory::createFromFile(const QString &filePath, QString *error)
{
    auto player = GStreamerAudioPlayer::openFile(filePath, m_sinkDescription, error);
    QFile file;
    if (player && isMpegAudio(AudioFileOpener::typeHintFor(filePath))
        && RegularFile::open(filePath, file) == RegularFile::Status::ok)
        player->replaceEstimatedLength(file, false);
    return player;
}

bool GStreamerAudioPlayerFactory::isMpegAudio(const QString &typeHint)
{
    return typeHint.compare(AudioTypeHint::mpegLayer3, Qt::CaseInsensitive) == 0;
}
