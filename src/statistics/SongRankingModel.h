#pragma once

#include "ScreenRecords.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>

#include <functional>

// A song ranking as the statistics screen lists it: the all-time top ten, or one day's songs.
// Each row knows its place (1 for the first) and the texts and medal colour its row shows; the
// word after its play count comes from the screen, which knows the language ("1 play", "2 plays").
class SongRankingModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RankRole,
        SongTitleRole,
        ArtistNameRole,
        AlbumNameRole,
        CoverImageNameRole,
        PlayCountRole,
        PlayCountTextRole,
        PlayCountSuffixRole,
        DurationTextRole,
        HasMedalRole,
        MedalColorRole,
    };
    Q_ENUM(Role)

    static constexpr int medalPlaces = 3;

    using CountSuffix = std::function<QString(qint64 count)>;

    explicit SongRankingModel(QObject *parent = nullptr);

    // The word that follows a play count; resuffix() applies a new one to the rows shown.
    void setPlayCountSuffix(CountSuffix suffix) { m_playCountSuffix = std::move(suffix); }
    void resuffix();

    // Replaces the whole list (every load draws new items).
    void setItems(const QList<SongRankingItem> &items);
    const QList<SongRankingItem> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "m:ss" of the listened seconds, minutes never carried into hours: 3725 gives "62:05".
    static QString durationText(qint64 seconds);
    // Gold, silver and bronze for places 1 to 3; no colour after them.
    static QColor medalColor(int rank);

signals:
    void countChanged();

private:
    QList<SongRankingItem> m_items;
    CountSuffix m_playCountSuffix;
};
