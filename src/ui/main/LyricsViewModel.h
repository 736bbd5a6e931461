#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include "LaunchTexts.h"
#include "LyricLineListModel.h"
#include "MusicPlayerManager.h"

class CurrentSongCover;

// The lyrics panel's state: the current song's texts and cover, its LRC lines and the line to
// highlight at the player's time. It lives as long as the panel is on screen: it loads the lines
// when it starts and whenever another song becomes current, and polls the player's time twice a
// second while it lives. It never changes the player.
class LyricsViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(LyricLineListModel *lines READ lines CONSTANT)
    Q_PROPERTY(int currentLyricIndex READ currentLyricIndex NOTIFY currentLyricIndexChanged)
    Q_PROPERTY(bool hasLyrics READ hasLyrics NOTIFY linesChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY songChanged)
    Q_PROPERTY(QString album READ album NOTIFY songChanged)
    Q_PROPERTY(QUrl preloadedCover READ preloadedCover WRITE setPreloadedCover NOTIFY preloadedCoverChanged)
    Q_PROPERTY(QUrl coverSource READ coverSource NOTIFY coverChanged)
    Q_PROPERTY(QUrl backdropSource READ backdropSource NOTIFY coverChanged)
    Q_PROPERTY(int lineSpacing READ lineSpacing CONSTANT)
    Q_PROPERTY(QString noLyricsText READ noLyricsText NOTIFY textsChanged)

public:
    static constexpr int highlightIntervalMilliseconds = 500;
    static constexpr int coverSide = 280;
    static constexpr int coverCornerRadius = 12;
    // Between two lyric rows.
    static constexpr int lineSpacingPixels = 24;
    // The blank block before the first row and after the last.
    static constexpr int endBlockHeight = 200;

    explicit LyricsViewModel(QObject *parent = nullptr);
    ~LyricsViewModel() override;

    // Comes on screen with this player; the QML element takes its engine's services by itself.
    void start(MusicPlayerManager *player, LaunchTexts *launchTexts);

    LyricLineListModel *lines() const { return m_lines; }
    // The highlighted line, or -1 for none.
    int currentLyricIndex() const { return m_lines->currentIndex(); }
    bool hasLyrics() const { return m_lines->count() > 0; }
    bool hasSong() const;
    QString title() const;
    QString artist() const;
    QString album() const;

    // The cover the presenter already holds for the current song; shown until another song
    // becomes current, so the panel need not read it again.
    QUrl preloadedCover() const { return m_preloadedCover; }
    void setPreloadedCover(const QUrl &cover);
    // The cover square (rounded corners), and the same cover blurred for the backdrop; empty
    // while there is none.
    QUrl coverSource() const;
    QUrl backdropSource() const;
    int lineSpacing() const { return lineSpacingPixels; }

    QString noLyricsText() const;

    bool isHighlightTimerActive() const { return m_highlightTimer.isActive(); }

    // The timer's tick: highlights the line of the player's current time. Writes (and notifies)
    // only when the line changes.
    Q_INVOKABLE void updateCurrentLyricIndex();

    // The scroll position that puts a row's centre at the view's centre, kept inside the content,
    // whose top lies at contentTop.
    Q_INVOKABLE static double centredOffset(double rowY, double rowHeight, double viewHeight, double contentHeight,
                                            double contentTop = 0);
    // The space above the first row and below the last: the blank block and the row spacing, or
    // half the list's height when that is more, so the first and last rows can reach the middle
    // however tall the list is.
    Q_INVOKABLE static double endSpace(double viewHeight);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void currentLyricIndexChanged();
    void linesChanged();
    void songChanged();
    void preloadedCoverChanged();
    void coverChanged();
    void textsChanged();
    // The highlight moved to this line: the view brings it to the middle.
    void scrollRequested(int index);

private:
    void followCurrentSong();
    void loadLyrics();
    void loadCoverImage();
    QUrl shownCover() const;

    QPointer<MusicPlayerManager> m_player;
    QPointer<LaunchTexts> m_launchTexts;
    LyricLineListModel *m_lines;
    QTimer m_highlightTimer;
    QUuid m_songId;
    QUrl m_preloadedCover;
    // Reads the current song's cover once the preloaded one no longer fits.
    CurrentSongCover *m_ownCover = nullptr;
    bool m_started = false;
};
