#pragma once

#include "JsonStoreDocument.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// The songs the user marked as favourites, kept by file path in "FavoriteSongs.json". The set
// does not follow the library: a path stays a favourite when its file goes away.
//
// Songs are taken through any record with `filePath` and `title` (the library's Song), so the
// store needs nothing of the library.
class FavoriteSongsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList favoriteSongs READ favoriteSongs NOTIFY favoriteSongsChanged)

public:
    static inline const QString fileName = QStringLiteral("FavoriteSongs.json");

    static FavoriteSongsManager &shared();

    // Starts empty and loads the document.
    explicit FavoriteSongsManager(QObject *parent = nullptr);

    // The favourite paths, in no particular order.
    QStringList favoriteSongs() const { return m_paths.values(); }
    Q_INVOKABLE bool isFavorite(const QString &filePath) const;

    QString favoritesFilePath() const { return m_document.path(); }

    Q_INVOKABLE void addToFavorites(const QString &filePath, const QString &title);
    Q_INVOKABLE void removeFromFavorites(const QString &filePath, const QString &title);

    template <typename SongRecord>
    void addToFavorites(const SongRecord &song)
    {
        addToFavorites(song.filePath, song.title);
    }
    template <typename SongRecord>
    void removeFromFavorites(const SongRecord &song)
    {
        removeFromFavorites(song.filePath, song.title);
    }

    // The songs of the list that are favourites, in list order (a song listed twice stays twice).
    template <typename SongRecord>
    QList<SongRecord> getFavoriteSongs(const QList<SongRecord> &songs) const
    {
        QList<SongRecord> favorites;
        for (const SongRecord &song : songs) {
            if (isFavorite(song.filePath))
                favorites.append(song);
        }
        return favorites;
    }

    // Writes the whole set; answers whether it was written.
    bool saveFavorites();

signals:
    void favoriteSongsChanged();

private:
    void loadFavorites();
    void replaceAll(const QStringList &paths);

    JsonStoreDocument m_document;
    // Canonical form -> the path as first given, which is what gets written back.
    QHash<QString, QString> m_paths;
};
