/*
 * Backs a song's context menu. Its stores are attached once, by the second constructor or, for a
 * menu made in QML, in componentComplete; their change signals then become the menu's own change
 * signals. The rows are read live from the playlist store on every call, and setSong re-marks them
 * and the favourite text. The actions act on the stores or go through two replaceable callbacks
 * for revealing a file and opening the information window.
 */
#include "SongContextMenuModel.h"

#include "FavoriteSongsManager.h"
#include "FileManagerReveal.h"
#include "LocalizationManager.h"
#include "Paths.h"
#include "PlaylistManager.h"
#include "SongInfoWindowManager.h"
#include "UiServices.h"

#include <QQmlEngine>

SongContextMenuModel::SongContextMenuModel(QObject *parent) : QAbstractListModel(parent)
{
    // The default revealer; setFileRevealer replaces it.
    m_reveal = [](const QString &path) { FileManagerReveal::showItem(path); };
}

SongContextMenuModel::SongContextMenuModel(FavoriteSongsManager &favorites, PlaylistManager &playlists,
                                           LocalizationManager &localization, QObject *parent)
    : SongContextMenuModel(parent)
{
    attach(&favorites, &playlists, &localization);
}

void SongContextMenuModel::componentComplete()
{
    // Stores given to the second constructor are kept.
    if (m_favorites)
        return;
    // The favourites the rest of the views show (the player bar's heart, the favourites tab); the
    // playlist store is the menu's alone and comes to life with the first menu.
    QQmlEngine *engine = qmlEngine(this);
    // Each store comes from the engine's services when it has one, else the process-wide instance.
    UiServices *services = engine ? UiServices::forEngine(engine) : nullptr;
    FavoriteSongsManager *favorites =
        services && services->favorites ? services->favorites : &FavoriteSongsManager::shared();
    LocalizationManager *localization =
        services && services->localization ? services->localization : &LocalizationManager::shared();
    attach(favorites, &PlaylistManager::shared(), localization);
    if (engine && !m_openSongInfo) {
        // The opener holds a guarded engine pointer and does nothing once that engine is
        // destroyed; one set beforehand is kept.
        QPointer<QQmlEngine> guard(engine);
        m_openSongInfo = [guard](const Song &song) {
            if (guard)
                SongInfoWindowManager::shared().openWindow(*guard, song);
        };
    }
}

void SongContextMenuModel::attach(FavoriteSongsManager *favorites, PlaylistManager *playlists,
                                  LocalizationManager *localization)
{
    // The reset brackets the pointer swap, so views re-read the row count from the new playlist
    // store.
    beginResetModel();
    m_favorites = favorites;
    m_playlists = playlists;
    m_localization = localization;
    endResetModel();
    connect(favorites, &FavoriteSongsManager::favoriteSongsChanged, this, &SongContextMenuModel::favoriteChanged);
    connect(playlists, &PlaylistManager::playlistsChanged, this, [this] {
        // A handful of playlists: the submenu is rebuilt as a whole.
        beginResetModel();
        endResetModel();
        emit playlistsChanged();
    });
    connect(localization, &LocalizationManager::currentLanguageChanged, this, [this] {
        emit textsChanged();
        emit favoriteChanged();
    });
    // Properties already bound pick up the new stores at once.
    emit favoriteChanged();
    emit playlistsChanged();
    emit textsChanged();
}

void SongContextMenuModel::setSong(const Song &song)
{
    m_song = song;
    emit songChanged();
    emit favoriteChanged();
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {HoldsSongRole});
}

QString SongContextMenuModel::text(const QString &key) const
{
    // Without a language store the key itself is shown.
    return m_localization ? m_localization->localizedString(key) : key;
}

QString SongContextMenuModel::favoriteText() const
{
    // Without a favourites store the text offers to add.
    const bool favorite = m_favorites && m_favorites->isFavorite(m_song.filePath());
    return text(favorite ? QStringLiteral("remove_from_favorites") : QStringLiteral("add_to_favorites"));
}

bool SongContextMenuModel::hasPlaylists() const { return rowCount() > 0; }

QString SongContextMenuModel::addToPlaylistText() const { return text(QStringLiteral("add_to_playlist")); }

QString SongContextMenuModel::showInFinderText() const { return text(QStringLiteral("show_in_finder")); }

QString SongContextMenuModel::songInfoText() const { return text(QStringLiteral("song_info")); }

int SongContextMenuModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no rows.
    if (parent.isValid() || !m_playlists)
        return 0;
    return int(m_playlists->playlists().size());
}

QVariant SongContextMenuModel::data(const QModelIndex &index, int role) const
{
    // An index out of range or with a parent gives an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_playlists)
        return {};
    const Playlist &playlist = m_playlists->playlists().at(index.row());
    switch (role) {
    case PlaylistIdRole:
        return playlist.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case NameRole:
        return playlist.name;
    case HoldsSongRole:
        return playlist.containsPath(m_song.filePath());
    default:
        return {};
    }
}

QHash<int, QByteArray> SongContextMenuModel::roleNames() const
{
    // The names QML delegates use for the roles.
    return {{PlaylistIdRole, "playlistId"}, {NameRole, "name"}, {HoldsSongRole, "holdsSong"}};
}

void SongContextMenuModel::toggleFavorite()
{
    if (!m_favorites)
        return;
    // Asked afresh: the title the menu showed may be older than the store.
    if (m_favorites->isFavorite(m_song.filePath()))
        m_favorites->removeFromFavorites(m_song.filePath(), m_song.title());
    else
        m_favorites->addToFavorites(m_song.filePath(), m_song.title());
}

void SongContextMenuModel::addToPlaylist(int row)
{
    // The row is checked against the current count, since the store may have changed since the
    // menu was built.
    if (!m_playlists || row < 0 || row >= rowCount())
        return;
    const Playlist playlist = m_playlists->playlists().at(row);
    // Matches the check mark: a playlist that already holds the path is not changed.
    if (playlist.containsPath(m_song.filePath()))
        return;
    m_playlists->addSong(m_song.filePath(), m_song.title(), playlist);
}

void SongContextMenuModel::showInFinder()
{
    if (m_reveal)
        m_reveal(Paths::resolveSongPath(m_song.filePath()));
}

void SongContextMenuModel::showSongInfo()
{
    if (m_openSongInfo)
        m_openSongInfo(m_song);
}
