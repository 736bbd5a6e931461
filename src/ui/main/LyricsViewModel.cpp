/*
 * Ties the lyrics panel to the player once, on start; after that currentSongChanged drives
 * followCurrentSong, which reloads lines only when the song id differs, while a timer recomputes
 * the highlighted line from the player's time. The cover comes from the preloaded URL until the
 * first song change, or, with no preloaded URL at start, from a CurrentSongCover made then; once
 * that reader exists it is the only source. Texts come from the launch texts, falling back to
 * their keys.
 */
#include "LyricsViewModel.h"

#include "Console.h"
#include "CoverImageProvider.h"
#include "CurrentSongCover.h"
#include "LyricParser.h"
#include "UiServices.h"

#include <QQmlEngine>

#include <algorithm>

// The lines model is a child of this object; its countChanged is relayed as linesChanged, which
// drives hasLyrics.
LyricsViewModel::LyricsViewModel(QObject *parent) : QObject(parent), m_lines(new LyricLineListModel(this))
{
    m_highlightTimer.setInterval(highlightIntervalMilliseconds);
    connect(&m_highlightTimer, &QTimer::timeout, this, &LyricsViewModel::updateCurrentLyricIndex);
    connect(m_lines, &LyricLineListModel::countChanged, this, &LyricsViewModel::linesChanged);
}

LyricsViewModel::~LyricsViewModel() = default;

void LyricsViewModel::componentComplete()
{
    // When the engine has no services nothing starts, and start waits for a direct call.
    if (UiServices *services = UiServices::forEngine(qmlEngine(this)))
        start(services->player, services->launchTexts);
}

void LyricsViewModel::start(MusicPlayerManager *player, LaunchTexts *launchTexts)
{
    // Runs at most once and only with a player; later calls, even with another player, are
    // ignored.
    if (m_started || !player)
        return;
    m_started = true;
    m_player = player;
    m_launchTexts = launchTexts;
    emit textsChanged();
    connect(m_player, &MusicPlayerManager::currentSongChanged, this, &LyricsViewModel::followCurrentSong);
    const auto &song = m_player->currentSong();
    // Records the starting song's id, so a later currentSongChanged for the same song keeps the
    // lines; no song gives a null QUuid.
    m_songId = song ? song->id() : QUuid();
    emit songChanged();
    loadLyrics();
    loadCoverImage();
    m_highlightTimer.start();
}

void LyricsViewModel::followCurrentSong()
{
    // Emitted before the id check, so title, artist and album are reread even when the same song
    // starts again.
    emit songChanged();
    const auto &song = m_player->currentSong();
    const QUuid id = song ? song->id() : QUuid();
    // The same song started again keeps its lines; the highlight follows its time.
    if (id == m_songId)
        return;
    m_songId = id;
    loadLyrics();
    // The preloaded cover belongs to the song the panel opened with: from now on the panel reads
    // the cover of each song that becomes current, so cover and backdrop always match the texts.
    if (!m_ownCover) {
        m_ownCover = new CurrentSongCover(m_player, false, 0, QSizeF(coverSide, coverSide), this);
        connect(m_ownCover, &CurrentSongCover::sourceChanged, this, &LyricsViewModel::coverChanged);
        emit coverChanged();
    }
}

void LyricsViewModel::loadLyrics()
{
    // Read before setLines clears the highlight to -1, so the index signal fires only if a line
    // was highlighted.
    const int previousIndex = currentLyricIndex();
    QList<LyricLine> lines;
    if (const auto &song = m_player->currentSong()) {
        // Without a lyric file the list stays empty, so hasLyrics turns false and the highlight
        // stays at -1.
        if (const auto file = LyricParser::findLyricFile(song->filePath())) {
            lines = LyricParser::loadLyrics(*file);
            Console::printLine(QStringLiteral("加载歌词成功: ") + QString::number(lines.size()) + QStringLiteral(" 行"));
        } else {
            Console::printLine(QStringLiteral("未找到歌词文件: ") + song->filePath());
        }
    }
    // Reloading never scrolls; the first scroll comes with the first highlighted line.
    m_lines->setLines(lines);
    if (previousIndex != -1)
        emit currentLyricIndexChanged();
}

void LyricsViewModel::loadCoverImage()
{
    // At start a preloaded cover wins and no reader is made; followCurrentSong makes one on the
    // first song change.
    if (!m_preloadedCover.isEmpty() || m_ownCover)
        return;
    m_ownCover = new CurrentSongCover(m_player, false, 0, QSizeF(coverSide, coverSide), this);
    connect(m_ownCover, &CurrentSongCover::sourceChanged, this, &LyricsViewModel::coverChanged);
}

void LyricsViewModel::updateCurrentLyricIndex()
{
    if (!m_player)
        return;
    int index = -1;
    // An empty result from currentLineIndex counts as no line, -1.
    if (hasLyrics())
        index = int(LyricParser::currentLineIndex(m_lines->lines(), m_player->currentTime()).value_or(-1));
    // An unchanged highlight returns here, so ticks that move nothing emit nothing.
    if (!m_lines->setCurrentIndex(index))
        return;
    emit currentLyricIndexChanged();
    // Clearing the highlight announces the index change but asks for no scroll.
    if (index >= 0)
        emit scrollRequested(index);
}

double LyricsViewModel::centredOffset(double rowY, double rowHeight, double viewHeight, double contentHeight,
                                     double contentTop)
{
    // Example: rowY 400, rowHeight 40, viewHeight 600 give a target of 400 + 20 - 300 = 120, kept
    // within 0..400 for contentHeight 1000 and contentTop 0. Content shorter than the view makes
    // the upper bound contentTop, pinning the offset to the top.
    const double target = rowY + rowHeight / 2 - viewHeight / 2;
    return std::clamp(target, contentTop, contentTop + std::max(0.0, contentHeight - viewHeight));
}

double LyricsViewModel::endSpace(double viewHeight)
{
    // Example: viewHeight 300 gives max(200 + 24, 150) = 224; viewHeight 800 gives 400.
    return std::max(double(endBlockHeight + lineSpacingPixels), viewHeight / 2);
}

bool LyricsViewModel::hasSong() const { return m_player && m_player->currentSong(); }

QString LyricsViewModel::title() const { return hasSong() ? m_player->currentSong()->title() : QString(); }

QString LyricsViewModel::artist() const { return hasSong() ? m_player->currentSong()->artist() : QString(); }

QString LyricsViewModel::album() const { return hasSong() ? m_player->currentSong()->album() : QString(); }

void LyricsViewModel::setPreloadedCover(const QUrl &cover)
{
    if (cover == m_preloadedCover)
        return;
    m_preloadedCover = cover;
    emit preloadedCoverChanged();
    if (!m_ownCover)
        emit coverChanged();
}

// Once the reader exists it replaces the preloaded URL for good.
QUrl LyricsViewModel::shownCover() const { return m_ownCover ? m_ownCover->source() : m_preloadedCover; }

QUrl LyricsViewModel::coverSource() const
{
    // The corner radius goes as a fraction of the side: 12 / 280.
    return CoverImageProvider::variant(shownCover(), double(coverCornerRadius) / coverSide);
}

QUrl LyricsViewModel::backdropSource() const
{
    return CoverImageProvider::variant(shownCover(), 0, QStringLiteral("blur"));
}

QString LyricsViewModel::noLyricsText() const
{
    const QString key = QStringLiteral("lyrics.no_lyrics");
    return m_launchTexts ? m_launchTexts->text(key) : key;
}
