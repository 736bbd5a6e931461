#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QUuid>

#include "MusicPlayerManager.h"

// The cover of the player's current song, read again whenever the current song's identity
// changes (also to or from no song). It is emptied at the start of each read, and a finished read
// is applied only while the song it was started for is still current, so a slow read for an
// earlier song never replaces the cover of the song now playing.
class CurrentSongCover : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)

public:
    // printsFailures: whether a missing or unreadable file is reported on the console; shownSize:
    // the frame the cover fills, in logical pixels, which the picture is decoded for.
    CurrentSongCover(MusicPlayerManager *player, bool printsFailures, double cornerFraction, const QSizeF &shownSize,
                     QObject *parent = nullptr);
    ~CurrentSongCover() override;

    QUrl source() const;
    // Reads the cover of the song current now.
    void reload();

signals:
    void sourceChanged();

private:
    void followCurrentSong();
    void setImage(const QUrl &url);

    QPointer<MusicPlayerManager> m_player;
    bool m_printsFailures = false;
    double m_cornerFraction = 0;
    QSizeF m_shownSize;
    QUuid m_songId;
    QUrl m_image;
};
