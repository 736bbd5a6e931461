/*
 * Backs the song-information window: labels are looked up through the language store on each read,
 * song fields come from the stored song, and loadTechnicalInfo reads the file on the thread pool,
 * then turns the result into texts on the main thread.
 */
#include "SongInfoViewModel.h"

#include "DisplayFormat.h"
#include "LanguageFollower.h"
#include "LocalizationManager.h"
#include "Paths.h"
#include "SongFileDetails.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

SongInfoViewModel::SongInfoViewModel(QObject *parent) : QObject(parent) {}

void SongInfoViewModel::setSong(const Song &song)
{
    m_song = song;
    emit songChanged();
}

LocalizationManager *SongInfoViewModel::localization() const
{
    // A store never given, or one since destroyed (QPointer then reads null), falls back to the
    // shared store.
    return m_localization ? m_localization.data() : &LocalizationManager::shared();
}

void SongInfoViewModel::setLocalization(LocalizationManager *localization)
{
    if (followLanguage(m_localization, localization, this, [this] { emit textsChanged(); }))
        emit textsChanged();
}

QString SongInfoViewModel::text(const QString &key) const { return localization()->localizedString(key); }

QString SongInfoViewModel::durationText() const { return DisplayFormat::duration(m_song.duration()); }

QString SongInfoViewModel::filePath() const { return Paths::resolveSongPath(m_song.filePath()); }

void SongInfoViewModel::loadTechnicalInfo()
{
    const quint64 generation = ++m_loadGeneration;
    const QString path = filePath();
    // The watcher goes with this view model: when its window closes before the read ends, the
    // result is dropped.
    auto *watcher = new QFutureWatcher<SongFileDetails::Facts>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, path] {
        watcher->deleteLater();
        // Each load takes a new number, and any finished read whose number is no longer the latest
        // is dropped, so after two quick loads only the second sets the texts.
        if (generation != m_loadGeneration)
            return;
        // Duration and language are taken when the read finishes, not when it started.
        const SongFileDetails::Texts texts =
            SongFileDetails::texts(watcher->result(), path, m_song.duration(), *localization());
        m_fileSize = texts.fileSize;
        m_audioFormat = texts.audioFormat;
        m_bitrate = texts.bitrate;
        m_sampleRate = texts.sampleRate;
        m_channels = texts.channels;
        emit technicalInfoChanged();
    });
    watcher->setFuture(QtConcurrent::run([path] { return SongFileDetails::read(path); }));
}
