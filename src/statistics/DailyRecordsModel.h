#pragma once

#include "ScreenRecords.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>

class SongRankingModel;

// The last seven days as the daily records panel lists them, today first: each day's label and
// its songs as a model of their own.
class DailyRecordsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DateRole,
        DateLabelRole,
        SongsRole,
        HasSongsRole,
    };
    Q_ENUM(Role)

    using Labeler = std::function<QString(const QDateTime &date)>;

    explicit DailyRecordsModel(QObject *parent = nullptr);

    // The texts naming each day; relabel() applies a new one to the rows shown.
    void setLabeler(Labeler labeler) { m_labeler = std::move(labeler); }
    void relabel();
    // Replaces every day and every day's songs.
    void setRecords(const QList<DailyRecord> &records);
    int count() const { return int(m_records.size()); }
    SongRankingModel *songsAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Row
    {
        DailyRecord record;
        QString label;
        SongRankingModel *songs = nullptr;
    };
    QString labelFor(const QDateTime &date) const;

    QList<Row> m_records;
    Labeler m_labeler;
};
