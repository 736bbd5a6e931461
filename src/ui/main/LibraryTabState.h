#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "DataManager.h"
#include "LocalizationManager.h"

// What a library tab (songs or albums) shows: its content, why there is none (no folder chosen;
// a folder without music), or nothing at all while the library is still loading its cache. Both
// tabs decide and word their empty states here, so they always agree.
class LibraryTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DataManager *dataManager READ dataManager WRITE setDataManager NOTIFY dataManagerChanged)
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY localizationChanged)
    Q_PROPERTY(Content content READ content WRITE setContent NOTIFY changed)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(bool showsContent READ showsContent NOTIFY changed)
    Q_PROPERTY(bool showsMessage READ showsMessage NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    // Which of the library's lists the tab shows.
    enum Content { Songs, Albums };
    Q_ENUM(Content)
    enum State { NoFolder, EmptyFolder, HasContent, Loading };
    Q_ENUM(State)

    // Tested in this order: no folder wins even over a list that still holds items, and the
    // loading flag matters only while the list is empty. An empty folder path is still a folder.
    static State stateFor(bool hasFolder, bool hasItems, bool isLoadingCache);

    explicit LibraryTabState(QObject *parent = nullptr);

    DataManager *dataManager() const { return m_dataManager; }
    void setDataManager(DataManager *dataManager);
    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);
    Content content() const { return m_content; }
    void setContent(Content content);

    State state() const;
    bool showsContent() const { return state() == HasContent; }
    bool showsMessage() const;
    QString iconName() const;
    QString title() const;
    QString message() const;

signals:
    void dataManagerChanged();
    void localizationChanged();
    void changed();

private:
    QString text(const QString &key) const;

    QPointer<DataManager> m_dataManager;
    QPointer<LocalizationManager> m_localization;
    Content m_content = Songs;
};
