#pragma once

#include <QObject>

// Where the MPRIS calls (play, pause, next, seek ...) arrive before they reach the player.
// The commands that reach the player from outside the window: media keys and the desktop's
// now-playing controls. A handler is a connection to one of the signals, so a handler whose
// receiver is gone is simply never called.
class RemoteCommandCenter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The app's commands.
    static RemoteCommandCenter &shared()
    {
        static RemoteCommandCenter center;
        return center;
    }

signals:
    void playCommand();
    void pauseCommand();
    void togglePlayPauseCommand();
    void nextTrackCommand();
    void previousTrackCommand();
    void changePlaybackPositionCommand(double positionTime);
    void stopCommand();
    void changeVolumeCommand(double volume);
};
