/*
 * Serves a song ranking to QML views. setItems swaps in a whole new list with a model reset. data
 * works out each row's rank from its position and builds the texts, the suffix and the medal
 * colour on every read, so none of them is stored. After the screen hands over a new suffix
 * function, resuffix asks views to read only the suffix role again.
 */
#include "SongRankingModel.h"

SongRankingModel::SongRankingModel(QObject *parent) : QAbstractListModel(parent) {}

void SongRankingModel::setItems(const QList<SongRankingItem> &items)
{
    // Compared before the reset, because m_items holds the new list afterwards; countChanged fires
    // only when the size differs.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = items;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void SongRankingModel::resuffix()
{
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {PlayCountSuffixRole});
}

int SongRankingModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant SongRankingModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SongRankingItem &item = m_items.at(index.row());
    // Rank follows the list order: row 0 is rank 1, so reordering the items renumbers them.
    const int rank = index.row() + 1;
    switch (role) {
    case IdRole:
        return item.id;
    case RankRole:
        return rank;
    case Qt::DisplayRole:
    case SongTitleRole:
        return item.songTitle;
    case ArtistNameRole:
        return item.artistName;
    case AlbumNameRole:
        return item.albumName;
    case CoverImageNameRole:
        return item.coverImageName;
    case PlayCountRole:
        return item.playCount;
    case PlayCountTextRole:
        return QString::number(item.playCount);
    case PlayCountSuffixRole:
        // Empty text until the screen has set a suffix function.
        return m_playCountSuffix ? m_playCountSuffix(item.playCount) : QString();
    case DurationTextRole:
        return durationText(item.totalDuration);
    case HasMedalRole:
        // With medalPlaces at 3, ranks 1, 2 and 3 have a medal and rank 4 does not.
        return rank <= medalPlaces;
    case MedalColorRole:
        return medalColor(rank);
    default:
        return {};
    }
}

QHash<int, QByteArray> SongRankingModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {IdRole, "songId"},
        {RankRole, "rank"},
        {SongTitleRole, "songTitle"},
        {ArtistNameRole, "artistName"},
        {AlbumNameRole, "albumName"},
        {CoverImageNameRole, "coverImageName"},
        {PlayCountRole, "playCount"},
        {PlayCountTextRole, "playCountText"},
        {PlayCountSuffixRole, "playCountSuffix"},
        {DurationTextRole, "durationText"},
        {HasMedalRole, "hasMedal"},
        {MedalColorRole, "medalColor"},
    };
}

QString SongRankingModel::durationText(qint64 seconds)
{
    // A negative figure (a damaged row) reads as none rather than as "0:-5".
    const qint64 total = std::max<qint64>(seconds, 0);
    // 65 gives "1:05" (seconds padded to two digits); -5 is clamped to 0 and gives "0:00".
    return QString::number(total / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
}

QColor SongRankingModel::medalColor(int rank)
{
    switch (rank) {
    case 1:
        return QColor::fromRgbF(1.0f, 0.84f, 0.0f);
    case 2:
        return QColor::fromRgbF(0.85f, 0.85f, 0.9f);
    case 3:
        return QColor::fromRgbF(0.8f, 0.5f, 0.2f);
    default:
        return QColor(Qt::transparent);
    }
}
