#pragma once

#include "JsonStoreDocument.h"
#include "PlaylistState.h"

#include <QObject>

// The saved play queue: loaded once from "CurrentPlaylist.json" when the store is made; the player
// sets it when a song is started from a list and then calls savePlaylistState.
class PlaylistStateManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlaylistState playlistState READ playlistState NOTIFY playlistStateChanged)

public:
    static inline const QString fileName = QStringLiteral("CurrentPlaylist.json");

    static PlaylistStateManager &shared();

    // Starts from the empty state and loads the document.
    explicit PlaylistStateManager(QObject *parent = nullptr);

    const PlaylistState &playlistState() const { return m_state; }
    // Each setter announces a change, even when the value is the one already held.
    void setPlaylistState(const PlaylistState &state);
    void setSongPaths(const QStringList &paths);
    void setCurrentIndex(qint64 index);

    QString playlistStateFilePath() const { return m_document.path(); }

    // Writes the whole queue document; answers whether it was written.
    bool savePlaylistState();

signals:
    void playlistStateChanged();

private:
    void loadPlaylistState();

    JsonStoreDocument m_document;
    PlaylistState m_state;
};
