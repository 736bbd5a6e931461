/*
 * Rebuilds the play queue saved at last exit and chooses the song and position to resume. plan
 * matches each saved path against the loaded library through PathIndex, drops paths with no match,
 * then picks the current entry: by the last played path with its saved position, else by the path
 * at the saved index, else the saved index held inside the queue, starting from 0. apply hands
 * queue, index and song to the player and prepares the song at the position; restore applies only
 * when a plan exists. Each step prints a "[Restore] " line.
 */
#include "LastSongRestorer.h"

#include "Console.h"
#include "MusicPlayerManager.h"
#include "UnicodeText.h"

#include <QHash>

#include <algorithm>

namespace {

void print(const QString &text) { Console::printLine(QStringLiteral("[Restore] ") + text); }

// File paths that differ only in how their characters are composed name the same file. Each
// path is brought to its canonical form once, and the first song of the list wins for its path.
class PathIndex
{
public:
    explicit PathIndex(const QList<Song> &songs)
    {
        m_rows.reserve(songs.size());
        for (qsizetype row = 0; row < songs.size(); ++row) {
            const QString key = UnicodeText::canonicalForm(songs.at(row).filePath());
            // Keeping the first row means a library listing one file twice always resolves it to
            // the earlier song.
            if (!m_rows.contains(key))
                m_rows.insert(key, row);
        }
    }

    // -1 when no loaded song has the path.
    qsizetype rowOf(const QString &path) const { return m_rows.value(UnicodeText::canonicalForm(path), -1); }

private:
    QHash<QString, qsizetype> m_rows;
};

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case 0: out += QStringLiteral("\\0"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    return out;
}

} // namespace

QString LastSongRestorer::quotedList(const QStringList &texts)
{
    QStringList quoted;
    for (const QString &text : texts)
        quoted << QLatin1Char('"') + escaped(text) + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::optional<LastSongRestorer::Plan> LastSongRestorer::plan(const PlaylistState &saved, const AppSettings &settings,
                                                              const QList<Song> &loadedSongs)
{
    print(QStringLiteral("Starting restoreLastPlayedSong..."));
    const QStringList &paths = saved.songPaths;
    print(QStringLiteral("Saved playlist paths count: %1").arg(paths.size()));
    if (paths.isEmpty()) {
        print(QStringLiteral("No saved playlist paths, skipping restore"));
        return std::nullopt;
    }
    // Only the first three paths are printed, to keep the line short.
    print(QStringLiteral("First few paths: ") + quotedList(paths.mid(0, 3)));
    print(QStringLiteral("Available songs count: %1").arg(loadedSongs.size()));

    Plan plan;
    const PathIndex library(loadedSongs);
    // The library row of each restored entry: two paths name the same file exactly when they lead
    // to the same row, so the queue is searched by row and needs no index of its own.
    QList<qsizetype> rows;
    rows.reserve(paths.size());
    plan.queue.reserve(paths.size());
    // Unmatched paths are dropped, so queue positions differ from saved ones: saved [a, x, b] with
    // x gone gives queue [a, b].
    for (const QString &path : paths) {
        const qsizetype found = library.rowOf(path);
        if (found >= 0) {
            rows.append(found);
            plan.queue.append(loadedSongs.at(found));
        }
    }
    const auto positionOf = [&](const QString &path) -> qsizetype {
        const qsizetype row = library.rowOf(path);
        // indexOf finds the first entry of that row, so a path saved twice resolves to its first
        // position.
        return row < 0 ? -1 : rows.indexOf(row);
    };
    print(QStringLiteral("Matched songs count: %1").arg(plan.queue.size()));
    if (plan.queue.isEmpty()) {
        print(QStringLiteral("No songs matched, skipping restore"));
        return std::nullopt;
    }

    const qsizetype byLastPath = settings.lastPlayedSongPath ? positionOf(*settings.lastPlayedSongPath) : -1;
    if (byLastPath >= 0) {
        plan.index = byLastPath;
        plan.position = settings.lastPlayedPosition;
        print(QStringLiteral("Found song by lastPlayedSongPath at index: %1").arg(plan.index));
    } else {
        const qint64 savedIndex = saved.currentIndex;
        // The saved index counts saved paths, not queue entries; going through its path corrects
        // for dropped ones: with [a, x, b], index 2 (b) becomes queue index 1.
        const qsizetype bySavedPath =
            savedIndex >= 0 && savedIndex < paths.size() ? positionOf(paths.at(savedIndex)) : -1;
        // When the saved entry no longer matches, clamping still gives a valid index, as the queue
        // is not empty here: -1 becomes 0, and 5 in a two-song queue becomes 1.
        plan.index = bySavedPath >= 0 ? bySavedPath : std::clamp<qint64>(savedIndex, 0, plan.queue.size() - 1);
        // The saved position belongs to the last played song only, so a song chosen another way
        // starts from the beginning.
        plan.position = 0;
        print(QStringLiteral("Using saved index from PlaylistStateManager: %1").arg(plan.index));
    }
    print(QStringLiteral("Final index: %1, saved position: %2").arg(plan.index).arg(Console::formatDouble(plan.position)));
    return plan;
}

void LastSongRestorer::apply(const Plan &plan, MusicPlayerManager &player)
{
    // plan.index always lies inside the queue, as plan chose it.
    const Song song = plan.queue.at(plan.index);
    player.setCurrentPlaylist(plan.queue);
    player.setCurrentIndex(plan.index);
    player.setCurrentSong(song);
    player.prepareSong(song, plan.position);
    print(QStringLiteral("Restored playlist with %1 songs, current: %2 at position %3")
              .arg(plan.queue.size())
              .arg(song.title(), Console::formatDouble(plan.position)));
}

bool LastSongRestorer::restore(const PlaylistState &saved, const AppSettings &settings,
                               const QList<Song> &loadedSongs, MusicPlayerManager &player)
{
    const auto restored = plan(saved, settings, loadedSongs);
    if (restored)
        apply(*restored, player);
    // True exactly when a plan was found and applied.
    return restored.has_value();
}
