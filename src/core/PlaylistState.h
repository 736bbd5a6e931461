#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QStringList>

#include <optional>

// The play queue as it stood when a song was last started from a list: the queued songs' file
// paths in queue order and the started song's position. Neither field is checked; making sense of
// them is the restore's business.
struct PlaylistState
{
    Q_GADGET
    Q_PROPERTY(QStringList songPaths MEMBER songPaths)
    Q_PROPERTY(qint64 currentIndex MEMBER currentIndex)

public:
    QStringList songPaths;
    qint64 currentIndex = 0;

    static const PlaylistState &empty();

    std::optional<QByteArray> encode(QString *error) const;
    static std::optional<PlaylistState> decode(const QByteArray &bytes, QString *error);

    friend bool operator==(const PlaylistState &, const PlaylistState &) = default;
};

Q_DECLARE_METATYPE(PlaylistState)
