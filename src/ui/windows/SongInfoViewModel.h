#pragma once

#include "Song.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class LocalizationManager;

Q_MOC_INCLUDE("LocalizationManager.h")

// Everything a song-information window shows: the labels in the current interface language, the
// song's stored tags and path, and the technical details of its file. The technical texts are
// empty until loadTechnicalInfo() has read the file (off the main thread) and keep the language
// of that load.
class SongInfoViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Song song READ song WRITE setSong NOTIFY songChanged)
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY textsChanged)

    // Labels, looked up again at each change of language.
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY textsChanged)
    Q_PROPERTY(QString basicInfoTitle READ basicInfoTitle NOTIFY textsChanged)
    Q_PROPERTY(QString technicalDetailsTitle READ technicalDetailsTitle NOTIFY textsChanged)
    Q_PROPERTY(QString fileInformationTitle READ fileInformationTitle NOTIFY textsChanged)
    Q_PROPERTY(QString titleLabel READ titleLabel NOTIFY textsChanged)
    Q_PROPERTY(QString artistLabel READ artistLabel NOTIFY textsChanged)
    Q_PROPERTY(QString albumLabel READ albumLabel NOTIFY textsChanged)
    Q_PROPERTY(QString durationLabel READ durationLabel NOTIFY textsChanged)
    Q_PROPERTY(QString formatLabel READ formatLabel NOTIFY textsChanged)
    Q_PROPERTY(QString bitrateLabel READ bitrateLabel NOTIFY textsChanged)
    Q_PROPERTY(QString sampleRateLabel READ sampleRateLabel NOTIFY textsChanged)
    Q_PROPERTY(QString channelsLabel READ channelsLabel NOTIFY textsChanged)
    Q_PROPERTY(QString fileSizeLabel READ fileSizeLabel NOTIFY textsChanged)
    Q_PROPERTY(QString filePathLabel READ filePathLabel NOTIFY textsChanged)
    Q_PROPERTY(QString closeTitle READ closeTitle NOTIFY textsChanged)

    // The song as stored.
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY songChanged)
    Q_PROPERTY(QString album READ album NOTIFY songChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY songChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY songChanged)
    Q_PROPERTY(QString coverImagePath READ coverImagePath NOTIFY songChanged)

    // Read from the file.
    Q_PROPERTY(QString fileSize READ fileSize NOTIFY technicalInfoChanged)
    Q_PROPERTY(QString audioFormat READ audioFormat NOTIFY technicalInfoChanged)
    Q_PROPERTY(QString bitrate READ bitrate NOTIFY technicalInfoChanged)
    Q_PROPERTY(QString sampleRate READ sampleRate NOTIFY technicalInfoChanged)
    Q_PROPERTY(QString channels READ channels NOTIFY technicalInfoChanged)

public:
    explicit SongInfoViewModel(QObject *parent = nullptr);

    Song song() const { return m_song; }
    void setSong(const Song &song);
    // The language store; the shared one unless another is given.
    LocalizationManager *localization() const;
    void setLocalization(LocalizationManager *localization);

    QString windowTitle() const { return text(QStringLiteral("song_info_title")); }
    QString basicInfoTitle() const { return text(QStringLiteral("basic_info")); }
    QString technicalDetailsTitle() const { return text(QStringLiteral("technical_details")); }
    QString fileInformationTitle() const { return text(QStringLiteral("file_information")); }
    QString titleLabel() const { return text(QStringLiteral("title")); }
    QString artistLabel() const { return text(QStringLiteral("artist")); }
    QString albumLabel() const { return text(QStringLiteral("album")); }
    QString durationLabel() const { return text(QStringLiteral("duration")); }
    QString formatLabel() const { return text(QStringLiteral("format")); }
    QString bitrateLabel() const { return text(QStringLiteral("bitrate")); }
    QString sampleRateLabel() const { return text(QStringLiteral("sample_rate")); }
    QString channelsLabel() const { return text(QStringLiteral("channels")); }
    QString fileSizeLabel() const { return text(QStringLiteral("file_size")); }
    QString filePathLabel() const { return text(QStringLiteral("file_path")); }
    QString closeTitle() const { return text(QStringLiteral("close")); }

    QString title() const { return m_song.title(); }
    QString artist() const { return m_song.artist(); }
    QString album() const { return m_song.album(); }
    QString durationText() const;
    // The file's full path: a stored path that does not begin with "/" lies in the documents folder.
    QString filePath() const;
    QString coverImagePath() const { return m_song.coverImagePath(); }

    QString fileSize() const { return m_fileSize; }
    QString audioFormat() const { return m_audioFormat; }
    QString bitrate() const { return m_bitrate; }
    QString sampleRate() const { return m_sampleRate; }
    QString channels() const { return m_channels; }

    // Reads the file's size and audio properties on the thread pool; the texts change on the main
    // thread when the read is done (technicalInfoChanged). A later load supersedes an earlier one.
    Q_INVOKABLE void loadTechnicalInfo();

signals:
    void songChanged();
    void textsChanged();
    void technicalInfoChanged();

private:
    QString text(const QString &key) const;

    Song m_song;
    QPointer<LocalizationManager> m_localization;
    quint64 m_loadGeneration = 0;
    QString m_fileSize;
    QString m_audioFormat;
    QString m_bitrate;
    QString m_sampleRate;
    QString m_channels;
};
