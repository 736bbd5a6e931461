/*
 * Both creation paths first log a Request and then pass the first 64 bytes to decode, which picks
 * a duration from that header. Each player created is also kept in players through a guarded
 * pointer, so last() finds it until it is destroyed.
 */
#include "FakeAudioPlayer.h"

#include <QFile>

std::unique_ptr<AudioPlayer> FakeAudioPlayerFactory::createFromData(const QByteArray &data, const QString &typeHint,
                                                                     QString *error)
{
    requests.append({true, typeHint, data.size(), {}});
    return decode(data.left(64), error);
}

std::unique_ptr<AudioPlayer> FakeAudioPlayerFactory::createFromFile(const QString &filePath, QString *error)
{
    requests.append({false, {}, 0, filePath});
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + filePath;
        return nullptr;
    }
    return decode(file.read(64), error);
}

std::unique_ptr<AudioPlayer> FakeAudioPlayerFactory::decode(const QByteArray &head, QString *error)
{
    double duration = -1;
    if (head.startsWith("RIFF") && !silentClipFails)
        duration = 0.1;
    else if (head.startsWith("FAKE "))
        duration = head.mid(5).trimmed().split('\0').first().toDouble();
    if (duration < 0) {
        *error = QStringLiteral("undecodable data");
        return nullptr;
    }
    auto player = std::make_unique<FakeAudioPlayer>(duration);
    players.append(player.get());
    return player;
}
