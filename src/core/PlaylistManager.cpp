/*
 * Holds the user's playlists in memory, loads them once at construction through the JSON store
 * document, and writes the whole list back after each added song. The three strings handed to the
 * document are its lines for a missing file, a failed load and a failed save. The loaded list
 * reaches m_playlists only through setPlaylists, which replaces it and announces the change.
 */
#include "PlaylistManager.h"

#include "Console.h"
#include "UnicodeText.h"

PlaylistManager &PlaylistManager::shared()
{
    static PlaylistManager instance;
    return instance;
}

PlaylistManager::PlaylistManager(QObject *parent)
    : QObject(parent),
      m_document(fileName, {QStringLiteral("播放列表文件不存在，创建空列表"), QStringLiteral("加载播放列表失败: "),
                            QStringLiteral("保存播放列表失败: ")})
{
    loadPlaylists();
}

std::optional<Playlist> PlaylistManager::getPlaylistByName(const QString &name) const
{
    for (const Playlist &playlist : m_playlists) {
        if (UnicodeText::equivalent(playlist.name, name))
            return playlist;
    }
    return std::nullopt;
}

void PlaylistManager::addSong(const QString &filePath, const QString &title, const Playlist &playlist)
{
    // indexOf uses Playlist's ==, which compares ids alone, so a caller's outdated copy with an
    // old name or old songs still finds the stored playlist, and the edit goes to the stored one.
    const qsizetype index = m_playlists.indexOf(playlist);
    if (index < 0) {
        Console::printLine(QStringLiteral("找不到播放列表: ") + playlist.name);
        return;
    }
    Playlist &target = m_playlists[index];
    // A duplicate path, also by canonical equivalence, changes nothing, announces nothing and
    // saves nothing.
    if (target.containsPath(filePath)) {
        Console::printLine(QStringLiteral("歌曲已在播放列表中: ") + title);
        return;
    }
    target.songPaths.append(filePath);
    emit playlistsChanged();
    target.modifiedDate = DocumentDate::now();
    emit playlistsChanged();
    // The result is not checked: when the save fails, the song stays in the in-memory list.
    savePlaylists();
    Console::printLine(QStringLiteral("添加歌曲到播放列表 '") + playlist.name + QStringLiteral("': ") + title);
}

void PlaylistManager::setPlaylists(const QList<Playlist> &playlists)
{
    m_playlists = playlists;
    emit playlistsChanged();
}

void PlaylistManager::loadPlaylists()
{
    const auto result = m_document.loadValue(
        &Playlist::decodeList, [this](const QList<Playlist> &playlists) { setPlaylists(playlists); }, QList<Playlist>());
    // Only a successful load prints the count here; other results print nothing from this method.
    if (result == JsonStoreDocument::LoadResult::Loaded)
        Console::printLine(QStringLiteral("成功加载 %1 个播放列表").arg(m_playlists.size()));
}

bool PlaylistManager::savePlaylists()
{
    // Encoding the list cannot fail, so the error pointer is ignored and bytes are always
    // returned.
    const bool saved = m_document.save(
        [this](QString *) -> std::optional<QByteArray> { return Playlist::encodeList(m_playlists); });
    if (saved)
        Console::printLine(QStringLiteral("成功保存 %1 个播放列表").arg(m_playlists.size()));
    return saved;
}
