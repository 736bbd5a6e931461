/*
 * Turns AppSettings into compact JSON text under six fixed keys and back. encode refuses
 * non-finite numbers before building anything and leaves out the song path when there is none.
 * decode parses the bytes, reads each field through one JsonObjectReader and returns whatever that
 * reader's finish call gives.
 */
#include "AppSettings.h"

#include "Console.h"
#include "JsonSupport.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {
const QString selectedThemeIdKey = QStringLiteral("selectedThemeId");
const QString playModeKey = QStringLiteral("playMode");
const QString lastPlayedSongPathKey = QStringLiteral("lastPlayedSongPath");
const QString lastPlayedPositionKey = QStringLiteral("lastPlayedPosition");
const QString volumeKey = QStringLiteral("volume");
const QString selectedTabKey = QStringLiteral("selectedTab");

// The volume is single precision: write its shortest single-precision text (0.7, not
// 0.699999988079071) so the document reads as the user set it.
double volumeForDocument(float volume)
{
    return Console::formatFloat(volume).toDouble();
}
// A volume beyond single precision would turn into infinity, which no later save could write.
float volumeFromDocument(JsonObjectReader &reader, double volume)
{
    // std::numeric_limits<float>::max() is about 3.4028e38, so a stored 1e39 fails here while 3e38
    // narrows to a finite float.
    if (std::fabs(volume) > double(std::numeric_limits<float>::max())) {
        reader.fail(QStringLiteral("The data couldn't be read because \"%1\" does not fit in a Float.").arg(volumeKey));
        // The 0 only fills the field. The failure has already been handed to the reader, and
        // decode's outcome comes from reader.finish.
        return 0;
    }
    return float(volume);
}
} // namespace

std::optional<QByteArray> AppSettings::encode(QString *error) const
{
    // Both numbers are checked before any object is built. A NaN or infinite position or volume
    // therefore yields nullopt with *error filled by encodableNumber, and no bytes are produced.
    if (!JsonSupport::encodableNumber(lastPlayedPosition, error) || !JsonSupport::encodableNumber(volume, error))
        return std::nullopt;
    QJsonObject object;
    object.insert(selectedThemeIdKey, selectedThemeId);
    object.insert(playModeKey, playMode);
    // With no path, the key is left out rather than written as null; decode reads it back with
    // optionalString.
    if (lastPlayedSongPath)
        object.insert(lastPlayedSongPathKey, *lastPlayedSongPath);
    object.insert(lastPlayedPositionKey, lastPlayedPosition);
    object.insert(volumeKey, volumeForDocument(volume));
    object.insert(selectedTabKey, selectedTab);
    return JsonSupport::compact(object);
}

std::optional<AppSettings> AppSettings::decode(const QByteArray &bytes, QString *error)
{
    const auto object = JsonDocumentFile::parseObject(bytes, error);
    if (!object)
        return std::nullopt;
    JsonObjectReader reader(*object);
    AppSettings settings;
    settings.selectedThemeId = reader.requiredString(selectedThemeIdKey);
    settings.playMode = reader.requiredString(playModeKey);
    settings.lastPlayedSongPath = reader.optionalString(lastPlayedSongPathKey);
    settings.lastPlayedPosition = reader.requiredDouble(lastPlayedPositionKey);
    settings.volume = volumeFromDocument(reader, reader.requiredDouble(volumeKey));
    settings.selectedTab = reader.requiredString(selectedTabKey);
    return reader.finish(settings, error);
}
