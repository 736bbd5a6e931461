#pragma once

#include "Song.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>

class FavoriteSongsManager;
class LocalizationManager;
class PlaylistManager;

// What a song's context menu shows and does. Its rows are the playlists of the "add to playlist"
// submenu, in stored order, each marked when it already holds the song (such a playlist cannot be
// chosen). The menu acts on the shared favourites and playlist stores; it holds no data of its own,
// and everything it shows follows the stores, by file path, as they change.
class SongContextMenuModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(Song song READ song WRITE setSong NOTIFY songChanged)
    Q_PROPERTY(QString favoriteText READ favoriteText NOTIFY favoriteChanged)
    Q_PROPERTY(bool hasPlaylists READ hasPlaylists NOTIFY playlistsChanged)
    Q_PROPERTY(QString addToPlaylistText READ addToPlaylistText NOTIFY textsChanged)
    Q_PROPERTY(QString showInFinderText READ showInFinderText NOTIFY textsChanged)
    Q_PROPERTY(QString songInfoText READ songInfoText NOTIFY textsChanged)

public:
    enum Role {
        PlaylistIdRole = Qt::UserRole + 1,
        NameRole,
        // The playlist already holds the song: shown with a check mark, and not to be chosen.
        HoldsSongRole,
    };

    // Opens the song-information window; the menu's own opens it in its QML engine.
    using SongInfoOpener = std::function<void(const Song &)>;
    // Shows a file in the file manager.
    using FileRevealer = std::function<void(const QString &path)>;

    // The shared stores: those of the QML engine's services when made by a view, else the
    // process-wide ones.
    explicit SongContextMenuModel(QObject *parent = nullptr);
    SongContextMenuModel(FavoriteSongsManager &favorites, PlaylistManager &playlists,
                         LocalizationManager &localization, QObject *parent = nullptr);

    Song song() const { return m_song; }
    void setSong(const Song &song);

    // "remove_from_favorites" while the song's path is a favourite, else "add_to_favorites".
    QString favoriteText() const;
    bool hasPlaylists() const;
    QString addToPlaylistText() const;
    QString showInFinderText() const;
    QString songInfoText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Removes the song from the favourites when the store holds its path now, else adds it.
    Q_INVOKABLE void toggleFavorite();
    // Adds the song to the playlist of that row; a playlist that holds it already is left alone.
    Q_INVOKABLE void addToPlaylist(int row);
    // Shows the song's file in the file manager (a path that does not begin with "/" lies in the
    // documents folder).
    Q_INVOKABLE void showInFinder();
    // Opens a new song-information window for the song.
    Q_INVOKABLE void showSongInfo();

    void setSongInfoOpener(SongInfoOpener opener) { m_openSongInfo = std::move(opener); }
    void setFileRevealer(FileRevealer revealer) { m_reveal = std::move(revealer); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void songChanged();
    void favoriteChanged();
    void playlistsChanged();
    void textsChanged();

private:
    void attach(FavoriteSongsManager *favorites, PlaylistManager *playlists, LocalizationManager *localization);
    QString text(const QString &key) const;

    Song m_song;
    QPointer<FavoriteSongsManager> m_favorites;
    QPointer<PlaylistManager> m_playlists;
    QPointer<LocalizationManager> m_localization;
    SongInfoOpener m_openSongInfo;
    FileRevealer m_reveal;
};
