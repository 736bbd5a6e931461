/*
 * Serves the songs tab the DataManager's loaded songs, re-announcing them whenever the manager is
 * replaced or reloads its songs.
 */
#include "SongsTabState.h"

#include "DataManager.h"

SongsTabState::SongsTabState(QObject *parent) : LibraryTabState(parent)
{
    connect(this, &LibraryTabState::dataManagerChanged, this, [this] {
        if (dataManager())
            connect(dataManager(), &DataManager::loadedSongsChanged, this, &SongsTabState::songsChanged);
        emit songsChanged();
    });
}

QList<Song> SongsTabState::songs() const
{
    // Without a manager the list is empty.
    return dataManager() ? dataManager()->loadedSongs() : QList<Song>();
}
