#include "LastSongRestorer.h"

#include "Console.h"
#include <algorithm>
#include "MusicPlayerManager.h"

namespace {

void print(const QString &text) { Console::printLine(QStringLiteral("[Restore] ") + text); }

bool samePath(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

qsizetype indexOfPath(const QList<Song> &songs, const QString &path)
{
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (samePath(songs.at(i).filePath(), path))
            return i;
    }
    return -1;
}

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
    print(QStringLiteral("First few paths: ") + quotedList(paths.mid(0, 3)));
    print(QStringLiteral("Available songs count: %1").arg(loadedSongs.size()));

    Plan plan;
    for (const QString &path : paths) {
        const qsizetype found = indexOfPath(loadedSongs, path);
        if (found >= 0)
            plan.queue.append(loadedSongs.at(found));
    }
    print(QStringLiteral("Matched songs count: %1").arg(plan.queue.size()));
    if (plan.queue.isEmpty()) {
        print(QStringLiteral("No songs matched, skipping restore"));
        return std::nullopt;
    }

    const qsizetype byLastPath =
        settings.lastPlayedSongPath ? indexOfPath(plan.queue, *settings.lastPlayedSongPath) : -1;
    if (byLastPath >= 0) {
        plan.index = byLastPath;
        plan.position = settings.lastPlayedPosition;
        print(QStringLiteral("Found song by lastPlayedSongPath at index: %1").arg(plan.index));
    } else {
        const qint64 savedIndex = saved.currentIndex;
        const qsizetype bySavedPath =
            savedIndex >= 0 && savedIndex < paths.size() ? indexOfPath(plan.queue, paths.at(savedIndex)) : -1;
        plan.index = bySavedPath >= 0 ? bySavedPath : std::clamp<qint64>(savedIndex, 0, plan.queue.size() - 1);
        plan.position = 0;
        print(QStringLiteral("Using saved index from PlaylistStateManager: %1").arg(plan.index));
    }
    print(QStringLiteral("Final index: %1, saved position: %2").arg(plan.index).arg(Console::formatDouble(plan.position)));
    return plan;
}

void LastSongRestorer::apply(const Plan &plan, MusicPlayerManager &player)
{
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
    return restored.has_value();
}
