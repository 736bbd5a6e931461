/*
 * Keeps the saved play queue in memory. It loads the queue at construction from its JSON store
 * document, with the empty state as fallback, and writes it only when savePlaylistState is called.
 * The setters replace the whole state or one field, and each emits playlistStateChanged. None of
 * them saves, so the order a caller needs is to set, then save.
 */
#include "PlaylistStateManager.h"

#include "Console.h"

PlaylistStateManager &PlaylistStateManager::shared()
{
    static PlaylistStateManager instance;
    return instance;
}

PlaylistStateManager::PlaylistStateManager(QObject *parent)
    : QObject(parent),
      m_document(fileName,
                 {QStringLiteral("Playlist state file not found, using empty state"),
                  QStringLiteral("Failed to load playlist state: "), QStringLiteral("Failed to save playlist state: ")}),
      m_state(PlaylistState::empty())
{
    loadPlaylistState();
}

void PlaylistStateManager::setPlaylistState(const PlaylistState &state)
{
    m_state = state;
    emit playlistStateChanged();
}

void PlaylistStateManager::setSongPaths(const QStringList &paths)
{
    m_state.songPaths = paths;
    emit playlistStateChanged();
}

void PlaylistStateManager::setCurrentIndex(qint64 index)
{
    m_state.currentIndex = index;
    emit playlistStateChanged();
}

void PlaylistStateManager::loadPlaylistState()
{
    const auto result = m_document.loadValue(
        &PlaylistState::decode, [this](const PlaylistState &state) { setPlaylistState(state); }, PlaylistState::empty());
    if (result == JsonStoreDocument::LoadResult::Loaded)
        Console::printLine(QStringLiteral("Successfully loaded playlist state with %1 songs").arg(m_state.songPaths.size()));
}

bool PlaylistStateManager::savePlaylistState()
{
    // encode's error pointer is passed through, so any message it sets reaches the document's
    // save.
    const bool saved = m_document.save([this](QString *error) { return m_state.encode(error); });
    if (saved)
        Console::printLine(QStringLiteral("Successfully saved playlist state with %1 songs").arg(m_state.songPaths.size()));
    return saved;
}
