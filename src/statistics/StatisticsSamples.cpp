// Cover names and the sample figures of StatisticsManager.
#include "StatisticsManager.h"

#include "Clock.h"
#include "Console.h"
#include "LocalCalendar.h"
#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QRandomGenerator>

namespace {

struct SampleSong
{
    const char *title;
    const char *album;
};

// All ten samples share this one artist.
const char *const sampleArtist = "The Quavermill Quartet";

// Ten titles; rows 6 and 9 share an album, row 4's album bears its own title.
const SampleSong sampleSongs[10] = {
    {"Morning Over the Weir", "Millstream"},
    {"Lantern Road", "Night Crossings"},
    {"Copper Leaves", "Autumn Ledger"},
    {"Harbour Lights", "Harbour Lights"},
    {"Slow Tide", "Coastal Hours"},
    {"Paper Kites", "Small Weathers"},
    {"The Long Field", "Open Country"},
    {"Northern Window", "Glass and Frost"},
    {"Rain on the Slate", "Small Weathers"},
    {"Evensong for Two", "Quiet Rooms"},
};

// All-time play counts by sample row, highest first, so generateMockTopSongs yields a list already
// ranked; row 0 gets 45 plays.
const qint64 sampleAllTimeCounts[10] = {45, 38, 35, 32, 28, 25, 22, 20, 18, 15};
// Per-day play counts by sample row; with rotation the list is no longer in descending order.
const qint64 sampleDayCounts[10] = {5, 4, 3, 3, 2, 2, 2, 1, 1, 1};
// sampleItem multiplies a count by this to get a total duration: 45 plays give 10800 seconds.
const qint64 secondsPerSamplePlay = 240;

// The same index for the same date throughout a run. The remainder is taken of the unsigned
// hash, which has no sign to strip.
int dateIndex(const QDateTime &date, int count)
{
    // Only the epoch milliseconds are hashed, so two QDateTimes at the same instant in different
    // zones get the same index; with count 5 the result is 0 to 4.
    return int(quint64(qHash(date.toMSecsSinceEpoch(), 0)) % quint64(count));
}

bool isCoverFileName(const QString &name)
{
    const QString lower = name.toLower();
    // Lowering first makes the match case-insensitive, so "Cover.JPG" counts.
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpeg"));
}

} // namespace

void StatisticsManager::loadCachedCovers()
{
    const QString folder = Paths::coversFolder();
    // An empty path leaves the cache as it was.
    if (folder.isEmpty())
        return;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        Console::printLine(QStringLiteral("Failed to load cached covers: The folder ") + folder
                           + QStringLiteral(" does not exist or cannot be read."));
        return;
    }
    // Lists hidden and system entries too, unsorted; only names that pass isCoverFileName are
    // kept.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList covers;
    for (const QString &name : entries) {
        if (isCoverFileName(name))
            covers.append(name);
    }
    // Replaces the whole cache, so an empty folder leaves it empty and randomCoverName rescans on
    // its next call.
    m_cachedCoverNames = covers;
}

QString StatisticsManager::randomCoverName()
{
    // The folder is rescanned whenever the cache is empty, so covers added later are picked up.
    if (m_cachedCoverNames.isEmpty())
        loadCachedCovers();
    if (m_cachedCoverNames.isEmpty())
        return QStringLiteral("default_album");
    // bounded(n) yields 0 to n-1, always a valid index here since the list is not empty.
    return m_cachedCoverNames.at(QRandomGenerator::global()->bounded(qsizetype(m_cachedCoverNames.size())));
}

AppStatistics StatisticsManager::generateMockAppStatistics()
{
    const QDateTime now = m_clock.now();
    AppStatistics sample;
    sample.id = AppStatistics::rowId;
    // First use is set 90 local days before now, counted in the clock's zone.
    sample.firstUseDate = LocalCalendar::addDays(now, -90, m_clock.timeZone());
    sample.totalDuration = 432000;
    sample.totalPlayCount = 1234;
    sample.totalCompletedCount = 856;
    sample.lastUpdated = now;
    return sample;
}

SongRankingItem StatisticsManager::sampleItem(int row, qint64 count)
{
    SongRankingItem item;
    item.songTitle = QString::fromUtf8(sampleSongs[row].title);
    item.artistName = QString::fromUtf8(sampleArtist);
    item.albumName = QString::fromUtf8(sampleSongs[row].album);
    item.coverImageName = randomCoverName();
    item.playCount = count;
    item.totalDuration = count * secondsPerSamplePlay;
    return item;
}

QList<SongRankingItem> StatisticsManager::generateMockTopSongs(int limit)
{
    QList<SongRankingItem> items;
    // One item per sample row up to ten; a limit of zero or less gives an empty list.
    for (int row = 0; row < std::min(limit, 10); ++row)
        items.append(sampleItem(row, sampleAllTimeCounts[row]));
    return items;
}

DayTopSong StatisticsManager::generateMockMostPlayedSong(const QDateTime &date)
{
    DayTopSong top;
    // Only the first five titles can be a day's top song.
    top.songTitle = QString::fromUtf8(sampleSongs[dateIndex(date, 5)].title);
    top.coverImageName = randomCoverName();
    // bounded(3, 9) gives a count from 3 to 8, different on each call.
    top.playCount = QRandomGenerator::global()->bounded(3, 9);
    return top;
}

QList<SongRankingItem> StatisticsManager::generateMockTopPlayedSongs(const QDateTime &date, int limit)
{
    // Starts the list at a date-chosen row and wraps: rotation 7 with limit 4 gives rows 7, 8, 9,
    // 0 with counts 1, 1, 1, 5.
    const int rotation = dateIndex(date, 10);
    QList<SongRankingItem> items;
    for (int i = 0; i < std::min(limit, 10); ++i) {
        const int row = (rotation + i) % 10;
        items.append(sampleItem(row, sampleDayCounts[row]));
    }
    return items;
}
