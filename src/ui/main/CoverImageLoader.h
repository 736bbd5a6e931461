#pragma once

#include <QImage>
#include <QObject>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "CoverImageCache.h"

// Reads a song's cover from the cover folder. "default_album" means no cover and touches no file;
// the existence test runs on the main thread, the decoding (of a regular file only) on the global
// thread pool, straight at the size the cover is shown (logical pixels, times the screens' largest
// device pixel ratio), and the image comes back on the main thread. With printsFailures, a missing file prints
// "封面文件不存在: " and an unreadable one "无法加载封面图片: ", each followed by the path.
//
// As a QML element it is one thumbnail's cover: it loads when it is created (that is, when its
// row comes into view) and whenever coverImagePath changes, and publishes the image as source.
// shownSize is the frame the cover fills; a view that asks for more reads the file again through
// the provider.
class CoverImageLoader : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(CoverImage)
    Q_PROPERTY(QString coverImagePath READ coverImagePath WRITE setCoverImagePath NOTIFY coverImagePathChanged)
    Q_PROPERTY(bool printsFailures MEMBER m_printsFailures NOTIFY printsFailuresChanged)
    // Takes the image from the cover cache when it is there, and keeps what it reads in it.
    Q_PROPERTY(bool cached MEMBER m_cached NOTIFY cachedChanged)
    Q_PROPERTY(double cornerFraction MEMBER m_cornerFraction NOTIFY sourceChanged)
    Q_PROPERTY(QSizeF shownSize MEMBER m_shownSize NOTIFY shownSizeChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)

public:
    explicit CoverImageLoader(QObject *parent = nullptr);
    ~CoverImageLoader() override;

    // The file a cover name stands for; empty for "default_album" or without a documents folder.
    static QString coverFilePath(const QString &coverImagePath);

    // The pixels a frame of shownSize logical pixels takes on the sharpest screen; a frame with no
    // size yet counts as an album cell's.
    static QSize pixelSize(const QSizeF &shownSize);

    // Starts one read for a frame of shownSize; done runs on the main thread with the cover, unless
    // context is gone by then. Answers false (and never calls done) when there is nothing to read.
    static bool read(const QString &coverImagePath, const QSizeF &shownSize, bool printsFailures, QObject *context,
                     std::function<void(const DecodedCover &)> done);
    // The same through the cover cache: a cached cover large enough for the frame is handed to
    // done at once, before this returns, and touches no file; a read cover is cached.
    static bool readCached(const QString &coverImagePath, const QSizeF &shownSize, bool printsFailures,
                           QObject *context, std::function<void(const DecodedCover &)> done);

    QString coverImagePath() const { return m_coverImagePath; }
    void setCoverImagePath(const QString &path);
    // The loaded image, drawn with corners of cornerFraction of its width; empty while none.
    QUrl source() const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void coverImagePathChanged();
    void printsFailuresChanged();
    void cachedChanged();
    void shownSizeChanged();
    void sourceChanged();

private:
    void load();
    void setSource(const QUrl &source);

    QString m_coverImagePath;
    bool m_printsFailures = true;
    bool m_cached = false;
    double m_cornerFraction = 0;
    QSizeF m_shownSize;
    bool m_complete = false;
    quint64 m_generation = 0;
    QUrl m_source;
};
