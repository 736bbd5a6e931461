#pragma once

#include "Song.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

#include "LibraryTabState.h"

// The songs tab's state: the library tab states over the song list, and the songs it lists.
class SongsTabState : public LibraryTabState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<Song> songs READ songs NOTIFY songsChanged)

public:
    explicit SongsTabState(QObject *parent = nullptr);

    QList<Song> songs() const;

signals:
    void songsChanged();
};
