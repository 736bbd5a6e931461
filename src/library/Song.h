#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One playable audio file. Every construction draws a new random id, so two songs built from
// the same file are never equal; filePath is the identity that lasts across loads. Text fields
// compare by canonical equivalence.
class Song
{
    Q_GADGET
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString artist READ artist CONSTANT)
    Q_PROPERTY(QString album READ album CONSTANT)
    Q_PROPERTY(qint64 trackNumber READ trackNumber CONSTANT)
    Q_PROPERTY(qint64 year READ year CONSTANT)
    Q_PROPERTY(QString genre READ genre CONSTANT)
    Q_PROPERTY(double duration READ duration CONSTANT)
    Q_PROPERTY(QString filePath READ filePath CONSTANT)
    Q_PROPERTY(QString coverImagePath READ coverImagePath CONSTANT)

public:
    // The cover name that stands for "no cover picture".
    static inline const QString defaultCover = QStringLiteral("default_album");
    // The cover cache file a cover name stands for; nothing for the default cover or an empty name.
    static std::optional<QString> coverFilePath(const QString &coverImagePath);
    // Whether a cover name is a plain file name, one that cannot lead out of the covers folder.
    static bool isPlainCoverName(const QString &coverImagePath);

    // An empty record (for containers and QVariant); it still draws its own id.
    Song();
    Song(QString title, QString artist, QString album, qint64 trackNumber, qint64 year, QString genre,
         double duration, QString filePath, QString coverImagePath);

    QUuid id() const { return m_id; }
    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    QString album() const { return m_album; }
    qint64 trackNumber() const { return m_trackNumber; }
    qint64 year() const { return m_year; }
    QString genre() const { return m_genre; }
    double duration() const { return m_duration; }
    QString filePath() const { return m_filePath; }
    QString coverImagePath() const { return m_coverImagePath; }

    // Whether the other song's nine fields are this one's as stored, texts code unit for code unit
    // (a path must be the one on disk); ids aside.
    bool hasSameFields(const Song &other) const;

    friend bool operator==(const Song &a, const Song &b);
    friend bool operator!=(const Song &a, const Song &b) { return !(a == b); }

private:
    QUuid m_id;
    QString m_title;
    QString m_artist;
    QString m_album;
    qint64 m_trackNumber = 0;
    qint64 m_year = 0;
    QString m_genre;
    double m_duration = 0;
    QString m_filePath;
    QString m_coverImagePath;
};

size_t qHash(const Song &song, size_t seed = 0);

// The songs of one album and artist, as the library manager groups them.
class Album
{
    Q_GADGET
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString artist READ artist CONSTANT)
    Q_PROPERTY(QString coverImage READ coverImage CONSTANT)
    Q_PROPERTY(QList<Song> songs READ songs CONSTANT)

public:
    Album();
    Album(QString title, QString artist, QString coverImage, QList<Song> songs);

    QUuid id() const { return m_id; }
    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    QString coverImage() const { return m_coverImage; }
    QList<Song> songs() const { return m_songs; }

    friend bool operator==(const Album &a, const Album &b);
    friend bool operator!=(const Album &a, const Album &b) { return !(a == b); }

private:
    QUuid m_id;
    QString m_title;
    QString m_artist;
    QString m_coverImage;
    QList<Song> m_songs;
};

size_t qHash(const Album &album, size_t seed = 0);

Q_DECLARE_METATYPE(Song)
Q_DECLARE_METATYPE(Album)
