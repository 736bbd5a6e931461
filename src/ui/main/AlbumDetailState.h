#pragma once

#include "Song.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "LibraryListModels.h"
#include "LocalizationManager.h"

// What the album detail overlay shows: the album's texts, the placeholder's letter and the cover,
// which starts as the one handed over by the grid and is read from the cover folder (off the main
// thread) only when none was handed over. The album follows the library's albums: after a rescan
// it is the album of the same title and artist as it now is (its header and its track list both
// read it), and when no such album is left the state says so (albumGone) and the overlay closes.
class AlbumDetailState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Album album READ album WRITE setAlbum NOTIFY albumChanged)
    Q_PROPERTY(QUrl preloadedCover READ preloadedCover WRITE setPreloadedCover NOTIFY preloadedCoverChanged)
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY localizationChanged)
    Q_PROPERTY(AlbumListModel *albums READ albums WRITE setAlbums NOTIFY albumsChanged)
    Q_PROPERTY(QString title READ title NOTIFY albumChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY albumChanged)
    Q_PROPERTY(QString placeholderLetter READ placeholderLetter NOTIFY albumChanged)
    Q_PROPERTY(QString songCountText READ songCountText NOTIFY songCountTextChanged)
    Q_PROPERTY(QUrl coverSource READ coverSource NOTIFY coverSourceChanged)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY coverSourceChanged)
    // The cover fitted inside its square frame with rounded corners, and the backdrop's blurred copy.
    Q_PROPERTY(QUrl fittedCoverSource READ fittedCoverSource NOTIFY coverSourceChanged)
    Q_PROPERTY(QUrl blurredCoverSource READ blurredCoverSource NOTIFY coverSourceChanged)

public:
    // The side of the cover's square frame, in logical pixels.
    static constexpr int coverSide = 280;

    explicit AlbumDetailState(QObject *parent = nullptr);
    ~AlbumDetailState() override;

    Album album() const { return m_album; }
    void setAlbum(const Album &album);
    QUrl preloadedCover() const { return m_preloadedCover; }
    void setPreloadedCover(const QUrl &cover);
    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);
    AlbumListModel *albums() const { return m_albums; }
    void setAlbums(AlbumListModel *albums);

    QString title() const { return m_album.title(); }
    QString artist() const { return m_album.artist(); }
    QString placeholderLetter() const;
    // "%lld Songs" from the string tables with the number of the album's songs ("1 Song" for one).
    QString songCountText() const;
    static QString songCountText(const LocalizationManager *localization, qint64 count);
    QUrl coverSource() const { return m_cover; }
    bool hasCover() const { return !m_cover.isEmpty(); }
    QUrl fittedCoverSource() const;
    QUrl blurredCoverSource() const;

    // Reads the album's cover unless one was handed over; "default_album" and a missing or
    // unreadable file leave the placeholder.
    Q_INVOKABLE void loadCoverImage();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void albumChanged();
    void preloadedCoverChanged();
    void localizationChanged();
    void albumsChanged();
    // The library no longer holds the album.
    void albumGone();
    void songCountTextChanged();
    void coverSourceChanged();

private:
    // Starts again from the handed-over cover (or none) and reads the file when there is none.
    void restart();
    void setCover(const QUrl &cover);
    // Takes the library's album of the same title and artist, or says that there is none.
    void followLibrary();

    Album m_album;
    QUrl m_preloadedCover;
    QPointer<LocalizationManager> m_localization;
    QPointer<AlbumListModel> m_albums;
    QUrl m_cover; // a key of our own in the cover provider
    quint64 m_generation = 0;
    bool m_complete = false;
};
