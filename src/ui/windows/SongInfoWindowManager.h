#pragma once

#include "Song.h"

#include <QList>
#include <QObject>
#include <QSize>

class QQmlEngine;
class QQuickWindow;

// Keeps the song-information windows open: each request opens a new window of its own (no reuse,
// no limit), with its own theme manager loaded from the saved choice, and the window is kept
// here, its only owner, until it closes; it is released once its close has completed.
class SongInfoWindowManager : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize windowSize{500, 650};

    // The one keeper, made on first use; windows still open when the application quits end then.
    static SongInfoWindowManager &shared();

    explicit SongInfoWindowManager(QObject *parent = nullptr);
    ~SongInfoWindowManager() override;

    // Opens, centres, raises and activates a window showing the song, built in the engine whose
    // services it uses (the language store and the settings its theme comes from). Answers the
    // window, or null when the view could not be built.
    QQuickWindow *openWindow(QQmlEngine &engine, const Song &song);

    // Keeps the window until it closes.
    void trackWindow(QQuickWindow *window);

    // The open windows, oldest first.
    const QList<QQuickWindow *> &windows() const { return m_windows; }

signals:
    void windowsChanged();

private slots:
    void windowClosing();

private:
    void forget(QQuickWindow *window);
    void releaseAll();

    QList<QQuickWindow *> m_windows;
};
