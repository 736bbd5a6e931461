#pragma once

#include "JsonSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QUuid>

#include <optional>

// A named list of song file paths. Playlists are identified by id alone: two records with the
// same id are the same playlist whatever their other fields hold.
struct Playlist
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QStringList songPaths MEMBER songPaths)
    Q_PROPERTY(QDateTime createdDate READ createdDateTime)
    Q_PROPERTY(QDateTime modifiedDate READ modifiedDateTime)

public:
    QUuid id;
    QString name;
    QStringList songPaths;
    DocumentDate createdDate;
    DocumentDate modifiedDate;

    QDateTime createdDateTime() const { return createdDate.toDateTime(); }
    QDateTime modifiedDateTime() const { return modifiedDate.toDateTime(); }

    // Whether the playlist holds the path (canonically equivalent spellings count as one).
    bool containsPath(const QString &filePath) const;

    // The whole "Playlists.json" document: an array of playlists in list order.
    static QByteArray encodeList(const QList<Playlist> &playlists);
    // Any playlist that lacks a key or holds a value of the wrong form fails the whole document.
    static std::optional<QList<Playlist>> decodeList(const QByteArray &bytes, QString *error);

    friend bool operator==(const Playlist &a, const Playlist &b) { return a.id == b.id; }
};

inline size_t qHash(const Playlist &playlist, size_t seed = 0)
{
    return qHash(playlist.id, seed);
}

Q_DECLARE_METATYPE(Playlist)
