/*
 * Publishes the now-playing state on the session bus under MPRIS and turns incoming MPRIS calls
 * into RemoteCommandCenter commands. The constructor attaches both adaptors to a private bus
 * object and listens to NowPlayingCenter, but nothing reaches the bus until registerOn succeeds;
 * that call also records the current properties as already sent. From then on, each change of the
 * now-playing info or the player state recomputes the announced properties and sends one
 * PropertiesChanged signal holding only the values that differ from the last ones sent. Times
 * cross the bus in microseconds.
 */
#include "MprisService.h"

#include "Console.h"
#include "MprisAdaptors.h"
#include "NowPlayingCenter.h"
#include "RemoteCommandCenter.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <cmath>

namespace {

constexpr double microsecondsPerSecond = 1e6;

// Non-finite seconds (NaN, infinity) give 0, and the rest round to the nearest microsecond: 2.5 s
// gives 2500000.
qlonglong toMicroseconds(double seconds)
{
    return std::isfinite(seconds) ? qlonglong(std::llround(seconds * microsecondsPerSecond)) : 0;
}

} // namespace

MprisRootAdaptor::MprisRootAdaptor(QObject *busObject)
    : QDBusAbstractAdaptor(busObject)
{
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject *busObject, MprisService *service)
    : QDBusAbstractAdaptor(busObject)
    , m_service(service)
{
    // A signal of an adaptor is emitted on the bus, so this turns the service's seeked into the
    // MPRIS Seeked signal.
    connect(service, &MprisService::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const { return m_service->playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return m_service->metadata(); }
qlonglong MprisPlayerAdaptor::position() const { return m_service->position(); }

double MprisPlayerAdaptor::volume() const { return m_service->volume(); }
bool MprisPlayerAdaptor::canGoNext() const { return m_service->canGoNext(); }
bool MprisPlayerAdaptor::canPlay() const { return m_service->canPlay(); }
bool MprisPlayerAdaptor::canSeek() const { return m_service->canSeek(); }

// The player keeps the volume within 0 to 1 and saves it, as for the window's volume slider.
void MprisPlayerAdaptor::setVolume(double volume) { emit m_service->commands()->changeVolumeCommand(volume); }

void MprisPlayerAdaptor::Play() { emit m_service->commands()->playCommand(); }
void MprisPlayerAdaptor::Pause() { emit m_service->commands()->pauseCommand(); }
void MprisPlayerAdaptor::PlayPause() { emit m_service->commands()->togglePlayPauseCommand(); }
void MprisPlayerAdaptor::Stop() { emit m_service->commands()->stopCommand(); }
void MprisPlayerAdaptor::Next() { emit m_service->commands()->nextTrackCommand(); }
void MprisPlayerAdaptor::Previous() { emit m_service->commands()->previousTrackCommand(); }

// With 30 s elapsed, an offset of -5000000 asks for 25 s. With no song, the call is ignored.
void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    const auto info = m_service->nowPlaying()->nowPlayingInfo();
    if (!info || info->isEmpty())
        return;
    // Relative to the published position; the player keeps the result inside the song.
    emit m_service->commands()->changePlaybackPositionCommand(info->elapsedTime + double(offset) / microsecondsPerSecond);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    // A request for another track than the current one is stale and ignored, and so is a position
    // outside the track: before its start or after its end, where the end is known.
    const auto info = m_service->nowPlaying()->nowPlayingInfo();
    if (!info || info->isEmpty() || trackId.path() != MprisService::trackIdFor(info->songId))
        return;
    // The length is 0 when the duration is unknown or not finite; then only negative positions are
    // refused.
    const qlonglong length = toMicroseconds(info->duration);
    if (position < 0 || (length > 0 && position > length))
        return;
    emit m_service->commands()->changePlaybackPositionCommand(double(position) / microsecondsPerSecond);
}

void MprisPlayerAdaptor::OpenUri(const QString &, const QDBusMessage &message)
{
    // Only songs of the library play (SupportedUriSchemes is empty); the caller learns it.
    message.setDelayedReply(true);
    // setDelayedReply stops Qt from sending its automatic empty reply, so the caller gets only
    // this error.
    m_service->connection().send(message.createErrorReply(
        QDBusError::NotSupported, QStringLiteral("Quavermill plays the songs of its library only; it opens no URI.")));
}

// m_connection is an unnamed connection until registerOn stores the one it registered on.
MprisService::MprisService(NowPlayingCenter *nowPlaying, RemoteCommandCenter *commands, QObject *parent)
    : QObject(parent)
    , m_nowPlaying(nowPlaying)
    , m_commands(commands)
    , m_busObject(new QObject(this))
    , m_connection(QString())
{
    // Both adaptors are children of m_busObject, which is the service's child, so they are deleted
    // with the service.
    new MprisRootAdaptor(m_busObject);
    new MprisPlayerAdaptor(m_busObject, this);
    // noteArtwork runs first so that the metadata published next already carries the art URL.
    connect(nowPlaying, &NowPlayingCenter::nowPlayingInfoChanged, this, [this] {
        noteArtwork();
        publishChanges();
    });
    connect(nowPlaying, &NowPlayingCenter::playerStateChanged, this, &MprisService::publishChanges);
    connect(nowPlaying, &NowPlayingCenter::seeked, this,
            [this](double position) { emit seeked(toMicroseconds(position)); });
    // This picks up the artwork of a song that is already playing when the service is created.
    noteArtwork();
}

MprisService::~MprisService()
{
    // Only a successful registerOn left anything on the bus to remove.
    if (!m_registered)
        return;
    m_connection.unregisterObject(objectPath);
    m_connection.unregisterService(serviceName);
}

bool MprisService::registerOnSessionBus()
{
    return registerOn(QDBusConnection::sessionBus());
}

bool MprisService::registerOn(QDBusConnection connection)
{
    if (!connection.isConnected()) {
        Console::printLine(QStringLiteral("[MPRIS] No session bus, media keys are off: ") +
                           connection.lastError().message());
        return false;
    }
    if (!connection.registerObject(objectPath, m_busObject, QDBusConnection::ExportAdaptors) ||
        !connection.registerService(serviceName)) {
        Console::printLine(QStringLiteral("[MPRIS] Cannot take the bus name ") + serviceName +
                           QStringLiteral(", media keys are off: ") + connection.lastError().message());
        // This undoes an object registration that succeeded before the name failed; m_registered
        // stays false, so publishChanges sends nothing.
        connection.unregisterObject(objectPath);
        return false;
    }
    m_connection = connection;
    m_registered = true;
    // With this baseline, the first publishChanges sends only what changed after registration.
    m_sent = announcedProperties();
    return true;
}

QString MprisService::trackIdFor(const QUuid &songId)
{
    // Id128 gives 32 hex digits with no braces or hyphens, which is a valid element of an object
    // path.
    return QStringLiteral("/org/quavermill/track/") + songId.toString(QUuid::Id128);
}

QString MprisService::playbackStatus() const
{
    const auto info = m_nowPlaying->nowPlayingInfo();
    if (!info || info->isEmpty() || info->stopped)
        return QStringLiteral("Stopped");
    // A positive rate means playing; a rate of 0 with a song loaded means paused.
    return info->playbackRate > 0 ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MprisService::metadata() const
{
    const auto info = m_nowPlaying->nowPlayingInfo();
    if (!info || info->isEmpty())
        return {};
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackIdFor(info->songId))));
    map.insert(QStringLiteral("mpris:length"), toMicroseconds(info->duration));
    map.insert(QStringLiteral("xesam:title"), info->title);
    // xesam:artist is a list, here of one name.
    map.insert(QStringLiteral("xesam:artist"), QStringList{info->artist});
    map.insert(QStringLiteral("xesam:album"), info->album);
    // The art URL is given only when the recorded path belongs to the current song.
    if (m_artworkSong == info->songId && !m_artworkPath.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(m_artworkPath).toString());
    return map;
}

void MprisService::noteArtwork()
{
    const auto info = m_nowPlaying->nowPlayingInfo();
    // A change of song, or no song at all, forgets the path. For the same song, the last non-empty
    // path is kept, so an update that carries no artwork does not drop the art URL.
    if (!info || info->isEmpty() || info->songId != m_artworkSong) {
        m_artworkSong = info ? info->songId : QUuid();
        m_artworkPath.clear();
    }
    if (info && !info->artworkPath.isEmpty())
        m_artworkPath = info->artworkPath;
}

qlonglong MprisService::position() const
{
    const auto info = m_nowPlaying->nowPlayingInfo();
    // An empty info still yields its elapsed time; only a missing info gives 0.
    return info ? toMicroseconds(info->elapsedTime) : 0;
}

double MprisService::volume() const
{
    return m_nowPlaying->volume();
}

bool MprisService::canGoNext() const
{
    const auto info = m_nowPlaying->nowPlayingInfo();
    return info && !info->isEmpty();
}

bool MprisService::canPlay() const
{
    return m_nowPlaying->isAudioLoaded();
}

bool MprisService::canSeek() const
{
    const auto info = m_nowPlaying->nowPlayingInfo();
    // Seeking needs loaded audio and a known positive duration.
    return canPlay() && info && !info->isEmpty() && info->duration > 0;
}

QVariantMap MprisService::announcedProperties() const
{
    // Position is left out on purpose. CanGoPrevious mirrors CanGoNext and CanPause mirrors
    // CanPlay, as in the adaptor.
    return {{QStringLiteral("PlaybackStatus"), playbackStatus()},
            {QStringLiteral("Metadata"), metadata()},
            {QStringLiteral("Volume"), volume()},
            {QStringLiteral("CanGoNext"), canGoNext()},
            {QStringLiteral("CanGoPrevious"), canGoNext()},
            {QStringLiteral("CanPlay"), canPlay()},
            {QStringLiteral("CanPause"), canPlay()},
            {QStringLiteral("CanSeek"), canSeek()}};
}

void MprisService::publishChanges()
{
    if (!m_registered)
        return;
    // The position is not announced: listeners extrapolate it from the rate and Seeked.
    const QVariantMap current = announcedProperties();
    QVariantMap changed;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        // A key missing from m_sent yields an invalid QVariant, which differs from any value, so
        // the key counts as changed.
        if (m_sent.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    if (changed.isEmpty())
        return;
    // The whole current set becomes the baseline, not only the changed part.
    m_sent = current;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface name, the changed values and an empty list of invalidated
    // properties.
    signal << playerInterface << changed << QStringList();
    m_connection.send(signal);
}
