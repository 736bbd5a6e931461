/*
 * Two filter proxies over the library's song model. AlbumTracksModel builds a table from path to
 * album position in setAlbum, then accepts only rows whose path is in that table and sorts them by
 * position. It also adds a track-number text taken from the proxy row. FavoriteSongsModel accepts
 * rows whose path the favourites store reports, and filters again on each change of the
 * favourites.
 */
#include "SongProxyModels.h"

#include "IntegerFormat.h"
#include "LanguageFollower.h"

// ---- AlbumTracksModel ----

AlbumTracksModel::AlbumTracksModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Sorting on column 0 with dynamic sort turns lessThan on, and keeps album order as source
    // rows come and go.
    setDynamicSortFilter(true);
    sort(0);
}

void AlbumTracksModel::setAlbum(const Album &album)
{
    m_album = album;
    m_positions.clear();
    const QList<Song> songs = album.songs();
    // QHash::insert replaces, so a path listed twice keeps its later position.
    for (qsizetype position = 0; position < songs.size(); ++position)
        m_positions.insert(songs.at(position).filePath(), position);
    // The rows and their order both follow the album.
    invalidate();
    emit albumChanged();
}

void AlbumTracksModel::setLocalization(LocalizationManager *localization)
{
    // Nothing is emitted when followLanguage returns false; the lambda it is given refreshes the
    // numbers after later language changes.
    if (!followLanguage(m_localization, localization, this, [this] { refreshNumbers(); }))
        return;
    emit localizationChanged();
    refreshNumbers();
}

void AlbumTracksModel::refreshNumbers()
{
    // An empty model emits nothing, because index(-1, 0) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {NumberTextRole});
}

QString AlbumTracksModel::numberText(const LocalizationManager *localization, qint64 number)
{
    static const QString key = QStringLiteral("%lld");
    // Without a localization manager the key "%lld" itself is the format.
    return IntegerFormat::apply(localization ? localization->localizedString(key) : key, number);
}

QVariant AlbumTracksModel::data(const QModelIndex &index, int role) const
{
    if (role == NumberTextRole)
        return index.isValid() ? numberText(m_localization, index.row() + 1) : QVariant();
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> AlbumTracksModel::roleNames() const
{
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(NumberTextRole, "numberText");
    return names;
}

qsizetype AlbumTracksModel::positionOf(const QModelIndex &sourceIndex) const
{
    const QString path = sourceModel()->data(sourceIndex, SongListModel::FilePathRole).toString();
    // -1 marks a row whose file is not in the album, and it sorts before every album position.
    return m_positions.value(path, -1);
}

bool AlbumTracksModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // An empty table rejects every row without looking up any paths.
    return !m_positions.isEmpty() && positionOf(sourceModel()->index(sourceRow, 0, sourceParent)) >= 0;
}

bool AlbumTracksModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return positionOf(left) < positionOf(right);
}

// ---- FavoriteSongsModel ----

FavoriteSongsModel::FavoriteSongsModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void FavoriteSongsModel::setFavorites(FavoriteSongsManager *favorites)
{
    // The same store again keeps its existing connection.
    if (favorites == m_favorites)
        return;
    if (m_favorites)
        disconnect(m_favorites, nullptr, this, nullptr);
    m_favorites = favorites;
    if (m_favorites)
        connect(m_favorites, &FavoriteSongsManager::favoriteSongsChanged, this, [this] { invalidateRowsFilter(); });
    invalidateRowsFilter();
    emit favoritesChanged();
}

bool FavoriteSongsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // No store means no rows.
    if (!m_favorites)
        return false;
    const QString path = sourceModel()->data(sourceModel()->index(sourceRow, 0, sourceParent), SongListModel::FilePathRole).toString();
    return m_favorites->isFavorite(path);
}
