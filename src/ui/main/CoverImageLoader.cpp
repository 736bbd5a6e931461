/*
 * Reads cover files on the global thread pool at the shown size times the device pixel ratio, and
 * hands the decoded covers back on the main thread only while the requesting object still lives.
 * readCached answers from CoverImageCache at once when the cached cover has enough pixels, and
 * stores fresh reads in it. As a QML element, the loader loads after componentComplete and again
 * on each path change. A generation counter drops the results of earlier loads, and the loader's
 * provider key is released when it is replaced and on destruction.
 */
#include "CoverImageLoader.h"

#include "Console.h"
#include "CoverImageCache.h"
#include "CoverImageProvider.h"
#include "MainThread.h"
#include "RegularFile.h"
#include "Song.h"

#include <QGuiApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

CoverImageLoader::CoverImageLoader(QObject *parent) : QObject(parent) {}

CoverImageLoader::~CoverImageLoader() { CoverImageProvider::release(m_source); }

QString CoverImageLoader::coverFilePath(const QString &coverImagePath)
{
    return Song::coverFilePath(coverImagePath).value_or(QString());
}

QSize CoverImageLoader::pixelSize(const QSizeF &shownSize)
{
    // An empty shown size falls back to 120 × 120; at a ratio of 2 that gives 240 × 240, and never
    // less than 1 × 1.
    const QSizeF frame = shownSize.isEmpty() ? QSizeF(120, 120) : shownSize;
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return (frame * ratio).toSize().expandedTo(QSize(1, 1));
}

bool CoverImageLoader::read(const QString &coverImagePath, const QSizeF &shownSize, bool printsFailures,
                            QObject *context, std::function<void(const DecodedCover &)> done)
{
    const QString path = coverFilePath(coverImagePath);
    // With no resolvable path, or a missing file, the answer is false and done is never called.
    if (path.isEmpty())
        return false;
    if (!QFile::exists(path)) {
        if (printsFailures)
            Console::printLine(QStringLiteral("封面文件不存在: ") + path);
        return false;
    }
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([path, pixels = pixelSize(shownSize), printsFailures, guard,
                                          done = std::move(done)] {
        // Only a regular file is read: a FIFO in the cover folder would hold a pool thread for good.
        DecodedCover cover;
        cover.image = RegularFile::readImage(path, pixels, nullptr, &cover.fullSize);
        // The source is set only when fewer pixels were decoded, which tells later requests that
        // the file holds more.
        if (cover.image.size() != cover.fullSize)
            cover.source = path;
        // A failed decode never calls done, so the requester keeps whatever it was showing.
        if (cover.isNull()) {
            if (printsFailures)
                Console::printLine(QStringLiteral("无法加载封面图片: ") + path);
            return;
        }
        // Back on the main thread; the requester may be gone by then.
        MainThread::runIfAlive(guard, [done, cover] { done(cover); });
    });
    return true;
}

bool CoverImageLoader::readCached(const QString &coverImagePath, const QSizeF &shownSize, bool printsFailures,
                                  QObject *context, std::function<void(const DecodedCover &)> done)
{
    const QString path = coverFilePath(coverImagePath);
    const DecodedCover cached = CoverImageCache::find(path, pixelSize(shownSize));
    if (!cached.isNull()) {
        // On a cache hit, done runs before readCached returns, unlike after a pool read.
        done(cached);
        return true;
    }
    return read(coverImagePath, shownSize, printsFailures, context,
                [path, done = std::move(done)](const DecodedCover &cover) {
                    CoverImageCache::insert(path, cover);
                    done(cover);
                });
}

void CoverImageLoader::setCoverImagePath(const QString &path)
{
    if (path == m_coverImagePath)
        return;
    m_coverImagePath = path;
    emit coverImagePathChanged();
    if (m_complete)
        load();
}

void CoverImageLoader::componentComplete()
{
    m_complete = true;
    load();
}

void CoverImageLoader::load()
{
    const quint64 generation = ++m_generation;
    // The old cover is cleared first, so it is not shown under a new path while the read runs.
    setSource({});
    // Both readers share one signature; m_cached chooses which one runs.
    const auto reader = m_cached ? &CoverImageLoader::readCached : &CoverImageLoader::read;
    reader(m_coverImagePath, m_shownSize, m_printsFailures, this, [this, generation](const DecodedCover &cover) {
        if (generation == m_generation)
            setSource(CoverImageProvider::put(cover));
    });
}

QUrl CoverImageLoader::source() const
{
    if (m_source.isEmpty())
        return {};
    // The corner fraction is appended as a final path segment of the provider URL.
    return QUrl(m_source.toString() + QLatin1Char('/') + QString::number(m_cornerFraction));
}

void CoverImageLoader::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    CoverImageProvider::release(m_source);
    m_source = source;
    emit sourceChanged();
}
