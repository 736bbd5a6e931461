/*
 * Lists daily records, each row holding its record, a label from the optional labeler and a child
 * SongRankingModel built from the record's top songs. setRecords rebuilds every row and child
 * model inside one reset. relabel recomputes only the labels. data() hands each song model to QML
 * as a QObject pointer.
 */
#include "DailyRecordsModel.h"

#include "SongRankingModel.h"

DailyRecordsModel::DailyRecordsModel(QObject *parent) : QAbstractListModel(parent) {}

// Without a labeler every label is empty; set one before setRecords, or call relabel afterwards.
QString DailyRecordsModel::labelFor(const QDateTime &date) const { return m_labeler ? m_labeler(date) : QString(); }

void DailyRecordsModel::setRecords(const QList<DailyRecord> &records)
{
    // Compared before the swap empties m_records.
    const bool countChanges = records.size() != m_records.size();
    QList<Row> previous;
    beginResetModel();
    // The old rows are moved out rather than destroyed, so their song models outlive the reset.
    previous.swap(m_records);
    m_records.reserve(records.size());
    for (const DailyRecord &record : records) {
        // Parented to this model, so any child still alive goes away with it.
        auto *songs = new SongRankingModel(this);
        songs->setItems(record.topSongs);
        m_records.append(Row{record, labelFor(record.date), songs});
    }
    endResetModel();
    // The old rows' delegates are gone now; their song lists may still be referenced until the
    // event loop runs.
    for (const Row &row : previous)
        row.songs->deleteLater();
    if (countChanges)
        emit countChanged();
}

void DailyRecordsModel::relabel()
{
    for (Row &row : m_records)
        row.label = labelFor(row.record.date);
    if (!m_records.isEmpty())
        emit dataChanged(index(0), index(int(m_records.size()) - 1), {DateLabelRole});
}

SongRankingModel *DailyRecordsModel::songsAt(int row) const
{
    // Out-of-range rows give null instead of reaching at().
    return row >= 0 && row < m_records.size() ? m_records.at(row).songs : nullptr;
}

int DailyRecordsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_records.size()); }

QVariant DailyRecordsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_records.at(index.row());
    switch (role) {
    case IdRole:
        return row.record.id;
    case DateRole:
        return row.record.date;
    case Qt::DisplayRole:
    case DateLabelRole:
        return row.label;
    case SongsRole:
        // Passed as a QObject pointer so QML receives an object reference; this model stays its
        // parent.
        return QVariant::fromValue(static_cast<QObject *>(row.songs));
    case HasSongsRole:
        return !row.record.topSongs.isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> DailyRecordsModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"}, {IdRole, "recordId"}, {DateRole, "date"}, {DateLabelRole, "dateLabel"},
        {SongsRole, "songs"},         {HasSongsRole, "hasSongs"},
    };
}
