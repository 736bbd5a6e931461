/*
 * The two adaptors export the player on one bus object under the MPRIS interfaces. The root
 * adaptor answers with fixed values. The player adaptor reads every property through the
 * MprisService it is given and turns each method call into a command signal through that service,
 * so the service pointer is its only state. Neither adaptor announces property changes; the
 * service sends those.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisService;

// org.mpris.MediaPlayer2: the application itself. It can neither be raised nor quit from outside.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    // The bus object becomes the adaptor's parent, so the adaptor is exported and deleted along
    // with it.
    explicit MprisRootAdaptor(QObject *busObject);

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Quavermill"); }
    // The installed "quavermill.desktop", without its extension.
    QString desktopEntry() const { return QStringLiteral("quavermill"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    // These do nothing, matching CanRaise and CanQuit, which are always false.
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: transport commands in, now-playing information out.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoNext)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    // The service is not owned; it creates this adaptor on its own bus object, so it outlives the
    // adaptor.
    MprisPlayerAdaptor(QObject *busObject, MprisService *service);

    QString playbackStatus() const;
    // This also serves MinimumRate and MaximumRate, so listeners see a fixed rate of 1.
    double rate() const { return 1.0; }
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    // This also serves CanGoPrevious, and canPlay also serves CanPause.
    bool canGoNext() const;
    bool canPlay() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    // The offset is in microseconds, relative to the current position.
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    // The message is taken so the slot can send its own error reply.
    void OpenUri(const QString &uri, const QDBusMessage &message);

signals:
    // Relayed from MprisService::seeked, already in microseconds.
    void Seeked(qlonglong position);

private:
    MprisService *m_service;
};
