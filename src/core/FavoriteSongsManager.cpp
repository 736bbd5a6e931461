/*
 * Keeps favourite paths in a hash keyed by each path's canonical form, so equivalent spellings of
 * one path match. The constructor loads the set through a JsonStoreDocument. Each add or remove
 * that changes the set emits favoriteSongsChanged and then rewrites the whole document; a call
 * that changes nothing only prints a line.
 */
#include "FavoriteSongsManager.h"

#include "Console.h"
#include "JsonSupport.h"
#include "UnicodeText.h"

#include <QJsonArray>

namespace {
// One non-string element rejects the whole array rather than being skipped, so the load fails and
// the store resets.
std::optional<QStringList> decodePaths(const QByteArray &bytes, QString *error)
{
    const auto array = JsonDocumentFile::parseArray(bytes, error);
    if (!array)
        return std::nullopt;
    QStringList paths;
    for (const QJsonValue &value : *array) {
        if (!value.isString()) {
            if (error)
                *error = QStringLiteral("The data couldn't be read because it isn't an array of strings.");
            return std::nullopt;
        }
        paths.append(value.toString());
    }
    return paths;
}
} // namespace

FavoriteSongsManager &FavoriteSongsManager::shared()
{
    static FavoriteSongsManager instance;
    return instance;
}

FavoriteSongsManager::FavoriteSongsManager(QObject *parent)
    : QObject(parent),
      m_document(fileName, {QStringLiteral("喜欢歌曲文件不存在，创建空列表"), QStringLiteral("加载喜欢歌曲失败: "),
                            QStringLiteral("保存喜欢歌曲失败: ")})
{
    loadFavorites();
}

bool FavoriteSongsManager::isFavorite(const QString &filePath) const
{
    return m_paths.contains(UnicodeText::canonicalForm(filePath));
}

void FavoriteSongsManager::addToFavorites(const QString &filePath, const QString &title)
{
    const QString key = UnicodeText::canonicalForm(filePath);
    if (m_paths.contains(key)) {
        Console::printLine(QStringLiteral("歌曲已在喜欢列表中: ") + title);
        return;
    }
    // The value keeps the caller's spelling, and that spelling is what saveFavorites writes.
    m_paths.insert(key, filePath);
    emit favoriteSongsChanged();
    // The signal goes out before the write, and the in-memory set keeps the change even when the
    // save fails; saveFavorites prints that failure itself.
    saveFavorites();
    Console::printLine(QStringLiteral("添加到喜欢列表: ") + title + QStringLiteral(" - 路径: ") + filePath);
}

void FavoriteSongsManager::removeFromFavorites(const QString &filePath, const QString &title)
{
    // QHash::remove answers how many entries it removed, so zero means the path was not a
    // favourite.
    if (!m_paths.remove(UnicodeText::canonicalForm(filePath))) {
        Console::printLine(QStringLiteral("歌曲不在喜欢列表中: ") + title);
        return;
    }
    emit favoriteSongsChanged();
    saveFavorites();
    Console::printLine(QStringLiteral("从喜欢列表移除: ") + title + QStringLiteral(" - 路径: ") + filePath);
}

void FavoriteSongsManager::replaceAll(const QStringList &paths)
{
    m_paths.clear();
    // A path listed twice (or in two equivalent spellings) counts once; the first spelling stays.
    for (const QString &path : paths) {
        const QString key = UnicodeText::canonicalForm(path);
        if (!m_paths.contains(key))
            m_paths.insert(key, path);
    }
    // Emitted even when the new set equals the old one. Nothing is saved here; this only mirrors
    // what was loaded.
    emit favoriteSongsChanged();
}

void FavoriteSongsManager::loadFavorites()
{
    // A missing file leaves the set empty, as constructed. An unreadable or undecodable file also
    // resets it to the empty list; a decoded list replaces it.
    const auto result = m_document.loadValue(
        &decodePaths, [this](const QStringList &paths) { replaceAll(paths); }, QStringList());
    if (result == JsonStoreDocument::LoadResult::Loaded)
        Console::printLine(QStringLiteral("成功加载 %1 首喜欢的歌曲").arg(m_paths.size()));
}

bool FavoriteSongsManager::saveFavorites()
{
    const bool saved = m_document.save([this](QString *) -> std::optional<QByteArray> {
        // This encoder never fails and ignores the error pointer. The array comes out in hash
        // order, not insertion order.
        return JsonSupport::compact(QJsonArray::fromStringList(m_paths.values()));
    });
    if (saved)
        Console::printLine(QStringLiteral("成功保存 %1 首喜欢的歌曲").arg(m_paths.size()));
    return saved;
}
