/*
 * Turns the play queue into a JSON object with songPaths and currentIndex keys, and back again.
 * empty() is one shared default state, with no paths and index 0, used as a starting value and a
 * fallback. decode parses the object first, then leaves reporting of missing or mistyped keys to
 * the reader's finish.
 */
#include "PlaylistState.h"

#include "JsonSupport.h"

#include <QJsonObject>

namespace {
const QString songPathsKey = QStringLiteral("songPaths");
const QString currentIndexKey = QStringLiteral("currentIndex");
} // namespace

const PlaylistState &PlaylistState::empty()
{
    static const PlaylistState state;
    return state;
}

// The error pointer is never written, because building the object cannot fail.
std::optional<QByteArray> PlaylistState::encode(QString *) const
{
    QJsonObject object;
    object.insert(songPathsKey, QJsonArray::fromStringList(songPaths));
    object.insert(currentIndexKey, currentIndex);
    return JsonSupport::compact(object);
}

std::optional<PlaylistState> PlaylistState::decode(const QByteArray &bytes, QString *error)
{
    const auto object = JsonDocumentFile::parseObject(bytes, error);
    if (!object)
        return std::nullopt;
    JsonObjectReader reader(*object);
    PlaylistState state;
    state.songPaths = reader.requiredStringArray(songPathsKey);
    state.currentIndex = reader.requiredInteger(currentIndexKey);
    return reader.finish(state, error);
}
