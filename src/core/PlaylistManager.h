#pragma once

#include "JsonStoreDocument.h"
#include "Playlist.h"

#include <QObject>

// The user's named playlists from "Playlists.json". Nothing here creates, renames or deletes a
// playlist: adding a song is the only change, and it is saved at once.
//
// Songs are taken through any record with `filePath` and `title` (the library's Song).
class PlaylistManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Playlist> playlists READ playlists NOTIFY playlistsChanged)

public:
    static inline const QString fileName = QStringLiteral("Playlists.json");

    static PlaylistManager &shared();

    // Starts empty and loads the document.
    explicit PlaylistManager(QObject *parent = nullptr);

    const QList<Playlist> &playlists() const { return m_playlists; }

    QString playlistsFilePath() const { return m_document.path(); }

    // The first playlist, in list order, with that name.
    std::optional<Playlist> getPlaylistByName(const QString &name) const;

    // The playlist is found by its id; its name is used only in the console lines.
    Q_INVOKABLE void addSong(const QString &filePath, const QString &title, const Playlist &playlist);
    template <typename SongRecord>
    void addSong(const SongRecord &song, const Playlist &playlist)
    {
        addSong(song.filePath, song.title, playlist);
    }

    // Writes the whole list; answers whether it was written.
    bool savePlaylists();

signals:
    void playlistsChanged();

private:
    void loadPlaylists();
    void setPlaylists(const QList<Playlist> &playlists);

    JsonStoreDocument m_document;
    QList<Playlist> m_playlists;
};
