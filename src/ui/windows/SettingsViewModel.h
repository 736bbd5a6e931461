#pragma once

#include "LanguageListModel.h"
#include "LibraryRefreshState.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class DataManager;
class LocalizationManager;

Q_MOC_INCLUDE("DataManager.h")
Q_MOC_INCLUDE("LocalizationManager.h")

// Everything the settings screen shows and does: its texts in the interface language, the
// language menu, the music-folder row, the library refresh button and the library figures,
// all read from the library manager and the language store the screen observes; and the
// screen's actions (choose a language, take a chosen folder and scan it, refresh the library).
class SettingsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DataManager *dataManager READ dataManager WRITE setDataManager NOTIFY dataManagerChanged)
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY localizationChanged)

    // Texts looked up in the current language.
    Q_PROPERTY(QString settingsTitle READ settingsTitle NOTIFY textsChanged)
    Q_PROPERTY(QString languageTitle READ languageTitle NOTIFY textsChanged)
    Q_PROPERTY(QString musicFolderTitle READ musicFolderTitle NOTIFY textsChanged)
    Q_PROPERTY(QString libraryStatisticsTitle READ libraryStatisticsTitle NOTIFY textsChanged)
    Q_PROPERTY(QString selectFolderTitle READ selectFolderTitle NOTIFY textsChanged)
    Q_PROPERTY(QString doneTitle READ doneTitle NOTIFY textsChanged)
    Q_PROPERTY(QString totalSongsLabel READ totalSongsLabel NOTIFY textsChanged)
    Q_PROPERTY(QString totalAlbumsLabel READ totalAlbumsLabel NOTIFY textsChanged)
    Q_PROPERTY(QString lastScanLabel READ lastScanLabel NOTIFY textsChanged)
    // The folder chooser's confirm button; never translated.
    Q_PROPERTY(QString folderChooserPrompt READ folderChooserPrompt CONSTANT)

    // Language menu.
    Q_PROPERTY(QString currentLanguageName READ currentLanguageName NOTIFY textsChanged)
    // The languages in menu order, the one in use marked.
    Q_PROPERTY(LanguageListModel *languages READ languages CONSTANT)

    // Music folder.
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY libraryChanged)
    Q_PROPERTY(QString folderText READ folderText NOTIFY libraryChanged)
    Q_PROPERTY(bool selectFolderEnabled READ selectFolderEnabled NOTIFY libraryChanged)
    Q_PROPERTY(bool showsLibraryStatistics READ hasFolder NOTIFY libraryChanged)

    // Library refresh button.
    Q_PROPERTY(RefreshState refreshState READ refreshState NOTIFY libraryChanged)
    Q_PROPERTY(QString refreshText READ refreshText NOTIFY libraryChanged)
    Q_PROPERTY(QString refreshIcon READ refreshIcon NOTIFY libraryChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY libraryChanged)

    // Library figures; the last scan is read again at every change the screen observes.
    Q_PROPERTY(QString songCountText READ songCountText NOTIFY libraryChanged)
    Q_PROPERTY(QString albumCountText READ albumCountText NOTIFY libraryChanged)
    Q_PROPERTY(bool hasLastScan READ hasLastScan NOTIFY libraryChanged)
    Q_PROPERTY(QString lastScanText READ lastScanText NOTIFY libraryChanged)

public:
    enum RefreshState { RefreshIdle, RefreshScanning, RefreshCompleted };
    Q_ENUM(RefreshState)

    explicit SettingsViewModel(QObject *parent = nullptr);

    DataManager *dataManager() const { return m_dataManager; }
    void setDataManager(DataManager *dataManager);
    // The language store; the shared one unless another is given.
    LocalizationManager *localization() const;
    void setLocalization(LocalizationManager *localization);

    QString settingsTitle() const { return text(QStringLiteral("settings")); }
    QString languageTitle() const { return text(QStringLiteral("language")); }
    QString musicFolderTitle() const { return text(QStringLiteral("music_folder")); }
    QString libraryStatisticsTitle() const { return text(QStringLiteral("library_statistics")); }
    QString selectFolderTitle() const { return text(QStringLiteral("select_folder")); }
    QString doneTitle() const { return text(QStringLiteral("done")); }
    QString totalSongsLabel() const { return text(QStringLiteral("total_songs")); }
    QString totalAlbumsLabel() const { return text(QStringLiteral("total_albums")); }
    QString lastScanLabel() const { return text(QStringLiteral("last_scan")); }
    static QString folderChooserPrompt() { return QStringLiteral("Select Music Folder"); }

    QString currentLanguageName() const;
    LanguageListModel *languages() { return &m_languages; }

    bool hasFolder() const;
    QString folderText() const;
    bool selectFolderEnabled() const;

    RefreshState refreshState() const;
    QString refreshText() const;
    QString refreshIcon() const { return refreshButton().iconName(); }
    bool refreshEnabled() const { return refreshButton().enabled; }

    QString songCountText() const;
    QString albumCountText() const;
    bool hasLastScan() const;
    QString lastScanText() const;

    Q_INVOKABLE void selectLanguage(const QString &code);
    // The folder chooser's answer: secures the folder through the library manager, then scans it
    // from the event loop, once the library manager has taken the new path. An empty URL (no
    // folder chosen) changes nothing.
    Q_INVOKABLE void folderChosen(const QUrl &folder);
    // Throws the library cache away and rescans the folder; the button follows the scan.
    Q_INVOKABLE void refreshLibrary();

signals:
    void dataManagerChanged();
    void localizationChanged();
    void textsChanged();
    void libraryChanged();

private:
    // Library changes arrive one signal at a time; the screen redraws once they have all been
    // published (a finished scan stores its end time after announcing the new status).
    void scheduleRedraw();

    QString text(const QString &key) const;
    LibraryRefreshState refreshButton() const;
    static void scanChosenFolder(DataManager *dataManager);

    QPointer<DataManager> m_dataManager;
    QPointer<LocalizationManager> m_localization;
    LanguageListModel m_languages;
    QMetaObject::Connection m_languageConnection;
    bool m_redrawPending = false;
};
