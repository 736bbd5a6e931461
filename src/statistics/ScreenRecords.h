#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

// Figures prepared for the statistics screen. Never stored; every build draws a new id, so a
// reloaded list shares no id with the one it replaces.

// One line of a song ranking.
struct SongRankingItem
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QString songTitle MEMBER songTitle)
    Q_PROPERTY(QString artistName MEMBER artistName)
    Q_PROPERTY(QString albumName MEMBER albumName)
    Q_PROPERTY(QString coverImageName MEMBER coverImageName)
    Q_PROPERTY(qint64 playCount MEMBER playCount)
    Q_PROPERTY(qint64 totalDuration MEMBER totalDuration)

public:
    QUuid id = QUuid::createUuid();
    QString songTitle;
    QString artistName;
    QString albumName;
    QString coverImageName;
    qint64 playCount = 0;
    qint64 totalDuration = 0;
};

// One cell of the month calendar: the day (its local start) and its top completed song.
struct DayItem
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(QVariant coverImageName READ coverImageNameValue)
    Q_PROPERTY(QVariant topSong READ topSongValue)
    Q_PROPERTY(qint64 playCount MEMBER playCount)

public:
    QUuid id = QUuid::createUuid();
    QDateTime date;
    std::optional<QString> coverImageName;
    std::optional<QString> topSong;
    qint64 playCount = 0;

    // null in QML when absent.
    QVariant coverImageNameValue() const { return coverImageName ? QVariant(*coverImageName) : QVariant::fromValue(nullptr); }
    QVariant topSongValue() const { return topSong ? QVariant(*topSong) : QVariant::fromValue(nullptr); }
};

// One day of the daily records: the songs listened to that day, by listened time, best first.
struct DailyRecord
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(QVariantList topSongs READ topSongsList)

public:
    QUuid id = QUuid::createUuid();
    QDateTime date;
    QList<SongRankingItem> topSongs;

    QVariantList topSongsList() const;
};

// The day's top completed song: what a calendar cell shows.
struct DayTopSong
{
    QString songTitle;
    QString coverImageName;
    qint64 playCount = 0;
};

// A list of gadgets as QML reads it.
template <typename T>
QVariantList toVariantList(const QList<T> &items)
{
    QVariantList list;
    list.reserve(items.size());
    for (const T &item : items)
        list.append(QVariant::fromValue(item));
    return list;
}

Q_DECLARE_METATYPE(SongRankingItem)
Q_DECLARE_METATYPE(DayItem)
Q_DECLARE_METATYPE(DailyRecord)
