/*
 * Converts playlists to and from the compact JSON array stored as the playlists document, and
 * tests whether a playlist holds a path. encodeList turns each playlist into an object through
 * encode, in list order, with both dates stored as their seconds. decodeList parses the bytes as
 * an array and decodes each element in turn, so one bad record rejects the whole document and no
 * partial list is returned.
 */
#include "Playlist.h"

#include "JsonSupport.h"
#include "UnicodeText.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString songPathsKey = QStringLiteral("songPaths");
const QString createdDateKey = QStringLiteral("createdDate");
const QString modifiedDateKey = QStringLiteral("modifiedDate");

QJsonObject encode(const Playlist &playlist)
{
    QJsonObject object;
    object.insert(idKey, JsonSupport::uuidText(playlist.id));
    object.insert(nameKey, playlist.name);
    object.insert(songPathsKey, QJsonArray::fromStringList(playlist.songPaths));
    object.insert(createdDateKey, playlist.createdDate.seconds);
    object.insert(modifiedDateKey, playlist.modifiedDate.seconds);
    return object;
}

// Every field is read through the reader, and finish alone decides whether the playlist or nullopt
// comes back, with the reader's error.
std::optional<Playlist> decode(const QJsonValue &value, int index, QString *error)
{
    // The index is zero-based, so the third element is labelled "Playlist 2" in any error.
    const QString context = QStringLiteral("Playlist %1").arg(index);
    if (!value.isObject()) {
        if (error)
            *error = context + QStringLiteral(": The data couldn't be read because it isn't a JSON object.");
        return std::nullopt;
    }
    JsonObjectReader reader(value.toObject(), context);
    Playlist playlist;
    playlist.id = reader.requiredUuid(idKey);
    playlist.name = reader.requiredString(nameKey);
    playlist.songPaths = reader.requiredStringArray(songPathsKey);
    playlist.createdDate = reader.requiredDate(createdDateKey);
    playlist.modifiedDate = reader.requiredDate(modifiedDateKey);
    return reader.finish(playlist, error);
}
} // namespace

// A linear scan using canonical equivalence rather than ==, so two spellings of one path that
// differ only in Unicode normalization count as the same song.
bool Playlist::containsPath(const QString &filePath) const
{
    for (const QString &path : songPaths) {
        if (UnicodeText::equivalent(path, filePath))
            return true;
    }
    return false;
}

QByteArray Playlist::encodeList(const QList<Playlist> &playlists)
{
    QJsonArray array;
    for (const Playlist &playlist : playlists)
        array.append(encode(playlist));
    return JsonSupport::compact(array);
}

std::optional<QList<Playlist>> Playlist::decodeList(const QByteArray &bytes, QString *error)
{
    const auto array = JsonDocumentFile::parseArray(bytes, error);
    if (!array)
        return std::nullopt;
    QList<Playlist> playlists;
    // The array size is only an upper bound; on a failure the reserved list is dropped.
    playlists.reserve(array->size());
    for (int i = 0; i < array->size(); ++i) {
        auto playlist = decode(array->at(i), i, error);
        // The first failing element ends the decode, and its error is left in *error by decode.
        if (!playlist)
            return std::nullopt;
        playlists.append(*playlist);
    }
    return playlists;
}
