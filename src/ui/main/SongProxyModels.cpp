#include "SongProxyModels.h"

#include "DisplayFormat.h"
#include "IntegerFormat.h"
#include "LanguageFollower.h"
#include "SongListController.h"
#include "SongRowsModel.h"

// ---- PlayableSongsModel ----

PlayableSongsModel::PlayableSongsModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &PlayableSongsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &PlayableSongsModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &PlayableSongsModel::countChanged);
}

void PlayableSongsModel::setSongs(SongListModel *songs)
{
    if (songs == m_songs)
        return;
    m_songs = songs;
    setSourceModel(songs);
    emit songsChanged();
}

void PlayableSongsModel::setPlayer(MusicPlayerManager *player)
{
    // A list keeps the player it was first given.
    if (player == m_player || m_player)
        return;
    m_player = player;
    if (m_player) {
        connect(m_player, &MusicPlayerManager::currentSongChanged, this, &PlayableSongsModel::followCurrentSong);
        connect(m_player, &MusicPlayerManager::isPlayingChanged, this, &PlayableSongsModel::playingChanged);
    }
    emit playerChanged();
    emit playingChanged();
    followCurrentSong();
}

bool PlayableSongsModel::playing() const { return m_player && m_player->isPlaying(); }

Song PlayableSongsModel::songAt(int row) const
{
    return data(index(row, 0), SongListModel::SongRole).value<Song>();
}

QList<Song> PlayableSongsModel::rowSongs() const
{
    QList<Song> out;
    const int rows = rowCount();
    out.reserve(rows);
    for (int row = 0; row < rows; ++row)
        out.append(songAt(row));
    return out;
}

QVariant PlayableSongsModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case IsCurrentRole:
        return m_player && SongListController::isCurrent(*m_player, songAt(index.row()));
    case DurationTextRole:
        return DisplayFormat::duration(QSortFilterProxyModel::data(index, SongListModel::DurationRole).toDouble());
    default:
        return QSortFilterProxyModel::data(index, role);
    }
}

QHash<int, QByteArray> PlayableSongsModel::roleNames() const
{
    QHash<int, QByteArray> names = m_songs ? m_songs->roleNames() : QHash<int, QByteArray>();
    names.insert(IsCurrentRole, "isCurrent");
    names.insert(DurationTextRole, "durationText");
    return names;
}

void PlayableSongsModel::handleTap(int row)
{
    if (!m_player || row < 0 || row >= rowCount())
        return;
    SongListController::handleTap(*m_player, rowSongs(), songAt(row));
}

QString PlayableSongsModel::maskIcon(bool current, bool playing) { return SongRowsModel::maskIcon(current, playing); }

bool PlayableSongsModel::showsNowPlayingMark(bool current, bool playing, bool hovered)
{
    return SongRowsModel::showsNowPlayingMark(current, playing, hovered);
}

void PlayableSongsModel::refreshAllRows(const QList<int> &roles)
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), roles);
}

void PlayableSongsModel::followCurrentSong()
{
    const auto current = m_player ? m_player->currentSong() : std::nullopt;
    const QUuid id = current ? current->id() : QUuid();
    if (id == m_currentId)
        return;
    const QUuid previous = m_currentId;
    m_currentId = id;
    refreshRowsOf(previous);
    refreshRowsOf(id);
}

void PlayableSongsModel::refreshRowsOf(const QUuid &id)
{
    if (id.isNull())
        return;
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex at = index(row, 0);
        if (QSortFilterProxyModel::data(at, SongListModel::IdRole).toUuid() == id)
            emit dataChanged(at, at, {IsCurrentRole});
    }
}

// ---- AlbumTracksModel ----

AlbumTracksModel::AlbumTracksModel(QObject *parent) : PlayableSongsModel(parent)
{
    setDynamicSortFilter(true);
    sort(0);
}

void AlbumTracksModel::setAlbum(const Album &album)
{
    m_album = album;
    m_positions.clear();
    const QList<Song> songs = album.songs();
    for (qsizetype position = 0; position < songs.size(); ++position)
        m_positions.insert(songs.at(position).filePath(), position);
    // The rows and their order both follow the album.
    invalidate();
    emit albumChanged();
}

void AlbumTracksModel::setLocalization(LocalizationManager *localization)
{
    if (!followLanguage(m_localization, localization, this, [this] { refreshAllRows({NumberTextRole}); }))
        return;
    emit localizationChanged();
    refreshAllRows({NumberTextRole});
}

QString AlbumTracksModel::numberText(const LocalizationManager *localization, qint64 number)
{
    static const QString key = QStringLiteral("%lld");
    return IntegerFormat::apply(localization ? localization->localizedString(key) : key, number);
}

QVariant AlbumTracksModel::data(const QModelIndex &index, int role) const
{
    if (role == NumberTextRole)
        return index.isValid() ? numberText(m_localization, index.row() + 1) : QVariant();
    return PlayableSongsModel::data(index, role);
}

QHash<int, QByteArray> AlbumTracksModel::roleNames() const
{
    QHash<int, QByteArray> names = PlayableSongsModel::roleNames();
    names.insert(NumberTextRole, "numberText");
    return names;
}

qsizetype AlbumTracksModel::positionOf(const QModelIndex &sourceIndex) const
{
    const QString path = sourceModel()->data(sourceIndex, SongListModel::FilePathRole).toString();
    return m_positions.value(path, -1);
}

bool AlbumTracksModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return !m_positions.isEmpty() && positionOf(sourceModel()->index(sourceRow, 0, sourceParent)) >= 0;
}

bool AlbumTracksModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return positionOf(left) < positionOf(right);
}

// ---- FavoriteSongsModel ----

FavoriteSongsModel::FavoriteSongsModel(QObject *parent) : PlayableSongsModel(parent) {}

void FavoriteSongsModel::setFavorites(FavoriteSongsManager *favorites)
{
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
    if (!m_favorites)
        return false;
    const QString path = sourceModel()->data(sourceModel()->index(sourceRow, 0, sourceParent), SongListModel::FilePathRole).toString();
    return m_favorites->isFavorite(path);
}
