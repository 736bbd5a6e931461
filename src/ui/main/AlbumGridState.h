#pragma once

#include "Song.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The album grid's own state: which album the detail overlay shows and the cover its cell had
// loaded. Opening sets the cover first and then the album; closing clears both. What the overlay
// last showed stays available (shownAlbum, shownCover) so it can still be drawn while it leaves.
class AlbumGridState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY selectionChanged)
    Q_PROPERTY(Album selectedAlbum READ selectedAlbum NOTIFY selectionChanged)
    Q_PROPERTY(QUrl selectedCover READ selectedCover NOTIFY selectedCoverChanged)
    Q_PROPERTY(Album shownAlbum READ shownAlbum NOTIFY shownChanged)
    Q_PROPERTY(QUrl shownCover READ shownCover NOTIFY shownChanged)

public:
    explicit AlbumGridState(QObject *parent = nullptr);
    ~AlbumGridState() override;

    bool isOpen() const { return m_open; }
    Album selectedAlbum() const { return m_open ? m_shownAlbum : Album(); }
    QUrl selectedCover() const { return m_open ? m_shownCover : QUrl(); }
    Album shownAlbum() const { return m_shownAlbum; }
    QUrl shownCover() const { return m_shownCover; }

    // A cell's click: the album and the cover the cell shows (an image://covers URL, or empty
    // while its cover has not loaded). The overlay gets a copy of that image, so it needs no file.
    Q_INVOKABLE void selectAlbum(const Album &album, const QUrl &cellCover);
    // The overlay's close action.
    Q_INVOKABLE void closeAlbumDetail();

    // The placeholder's letter: the title's first character (a whole grapheme cluster),
    // upper-cased with the full case mapping ("ß" gives "SS"); nothing for an empty title.
    Q_INVOKABLE static QString initialLetter(const QString &title);

signals:
    void selectionChanged();
    void selectedCoverChanged();
    void shownChanged();

private:
    bool m_open = false;
    Album m_shownAlbum;
    QUrl m_shownCover;
};
