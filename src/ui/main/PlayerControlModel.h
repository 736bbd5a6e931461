#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "FavoriteSongsManager.h"
#include "LaunchTexts.h"
#include "MusicPlayerManager.h"

class CurrentSongCover;

// Everything the player bar and its volume popover show, and what their controls do. Values come
// from the player, the favourites and the launch-time texts; every action calls the player or the
// favourites store.
class PlayerControlModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString noSongText READ noSongText NOTIFY textsChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY songChanged)
    Q_PROPERTY(bool showsQueuePosition READ showsQueuePosition NOTIFY queueChanged)
    Q_PROPERTY(QString queuePositionText READ queuePositionText NOTIFY queueChanged)
    Q_PROPERTY(QUrl coverSource READ coverSource NOTIFY coverChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY favoriteChanged)
    Q_PROPERTY(QString heartIcon READ heartIcon NOTIFY favoriteChanged)
    Q_PROPERTY(QString favoriteKey READ favoriteKey NOTIFY songChanged)
    Q_PROPERTY(bool heartEnabled READ hasSong NOTIFY songChanged)
    Q_PROPERTY(bool previousEnabled READ queueEnabled NOTIFY queueChanged)
    Q_PROPERTY(bool nextEnabled READ queueEnabled NOTIFY queueChanged)
    Q_PROPERTY(bool playPauseEnabled READ hasSong NOTIFY songChanged)
    Q_PROPERTY(bool showsPlayCircle READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString playPauseIcon READ playPauseIcon NOTIFY playStateChanged)
    Q_PROPERTY(QString playModeIcon READ playModeIcon NOTIFY playModeChanged)
    Q_PROPERTY(QString playModeTooltip READ playModeTooltip NOTIFY playModeChanged)
    Q_PROPERTY(bool seeking READ seeking NOTIFY seekingChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY timeChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY durationChanged)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY durationChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY timeChanged)
    Q_PROPERTY(bool sliderEnabled READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString volumeIcon READ volumeIcon NOTIFY volumeChanged)
    Q_PROPERTY(double volumeValue READ volumeValue NOTIFY volumeChanged)
    Q_PROPERTY(QString volumePercentText READ volumePercentText NOTIFY volumeChanged)
    Q_PROPERTY(QString volumeTitle READ volumeTitle NOTIFY textsChanged)

public:
    explicit PlayerControlModel(QObject *parent = nullptr);
    ~PlayerControlModel() override;

    // The QML element takes its engine's services when it is complete.
    void start(MusicPlayerManager *player, FavoriteSongsManager *favorites, LaunchTexts *launchTexts);

    bool hasSong() const;
    QString noSongText() const;
    QString title() const;
    QString artist() const;
    bool showsQueuePosition() const;
    QString queuePositionText() const;
    QUrl coverSource() const;
    bool isFavorite() const;
    QString heartIcon() const;
    // What the heart's animation is keyed to: the current song's path, or none.
    QString favoriteKey() const;
    bool queueEnabled() const;
    QString playPauseIcon() const;
    QString playModeIcon() const;
    QString playModeTooltip() const;
    bool seeking() const { return m_seeking; }
    QString elapsedText() const;
    QString totalText() const;
    double sliderMaximum() const;
    double sliderValue() const;
    QString volumeIcon() const;
    double volumeValue() const;
    QString volumePercentText() const;
    QString volumeTitle() const;

    Q_INVOKABLE void previous();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void togglePlayMode();
    Q_INVOKABLE void toggleFavorite();
    // A slider drag: the knob and the elapsed time follow the drag, the player is moved once at
    // its end. Values the slider reports outside a drag are ignored.
    Q_INVOKABLE void beginSeek();
    Q_INVOKABLE void updateSeek(double seconds);
    Q_INVOKABLE void endSeek();
    // The volume slider: every step goes to the player and the sound at once; the settings
    // document is written when the gesture ends (commitVolume) or after a quiet spell, not per step.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void commitVolume();
    static constexpr int volumeSaveDelayMilliseconds = 300;

    void classBegin() override {}
    void componentComplete() override;

signals:
    // Each group of values has its own signal, so that the tick of the playback time re-evaluates
    // the time texts and the slider only.
    void songChanged();
    void favoriteChanged();
    void queueChanged();
    void playStateChanged();
    void playModeChanged();
    void timeChanged();
    void durationChanged();
    void seekingChanged();
    void volumeChanged();
    void textsChanged();
    void coverChanged();

private:
    QPointer<MusicPlayerManager> m_player;
    QPointer<FavoriteSongsManager> m_favorites;
    QPointer<LaunchTexts> m_launchTexts;
    CurrentSongCover *m_cover = nullptr;
    bool m_seeking = false;
    double m_seekingValue = 0;
    // A volume change waits to be saved; the timer saves it after a quiet spell.
    bool m_volumeToSave = false;
    QTimer m_volumeSave;
};
