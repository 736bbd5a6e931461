#pragma once

#include "Song.h"

#include <QHash>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

#include "FavoriteSongsManager.h"
#include "LibraryListModels.h"
#include "LocalizationManager.h"

// The views' shares of the library's one song model. They only choose and order rows; what a row
// shows beyond the song and the click on it come from a SongRowsModel stacked on top.

// One album's tracks: the library's rows whose file is one of the album's songs, in the album's
// order. Rows are matched by file path, which outlives a library reload, so an open album keeps
// its tracks while the library is loaded again underneath it.
class AlbumTracksModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Album album READ album WRITE setAlbum NOTIFY albumChanged)
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY localizationChanged)

public:
    enum Role {
        // Past the library model's roles and the song rows' own.
        NumberTextRole = Qt::UserRole + 200, // the position in the album, from 1, as text
    };
    Q_ENUM(Role)

    explicit AlbumTracksModel(QObject *parent = nullptr);

    Album album() const { return m_album; }
    void setAlbum(const Album &album);
    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);

    // The position number through the string tables' "%lld"; the plain number where none has it.
    static QString numberText(const LocalizationManager *localization, qint64 number);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void albumChanged();
    void localizationChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    qsizetype positionOf(const QModelIndex &sourceIndex) const;
    // Re-announces every row's number (its text follows the language).
    void refreshNumbers();

    Album m_album;
    // File path -> position in the album.
    QHash<QString, qsizetype> m_positions;
    QPointer<LocalizationManager> m_localization;
};

// The favourite songs among the library's, in library order; follows every change of the
// favourites and of the library.
class FavoriteSongsModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FavoriteSongsManager *favorites READ favorites WRITE setFavorites NOTIFY favoritesChanged)

public:
    explicit FavoriteSongsModel(QObject *parent = nullptr);

    FavoriteSongsManager *favorites() const { return m_favorites; }
    void setFavorites(FavoriteSongsManager *favorites);

signals:
    void favoritesChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<FavoriteSongsManager> m_favorites;
};
