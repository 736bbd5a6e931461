#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "DataManager.h"
#include "LocalizationManager.h"

// What the songs tab shows: the song list, why there is none (no folder chosen; a folder without
// songs), or nothing at all while the library is still loading its cache.
class SongsTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DataManager *dataManager READ dataManager WRITE setDataManager NOTIFY dataManagerChanged)
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY localizationChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(bool showsMessage READ showsMessage NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    enum State { NoFolder, EmptyFolder, Songs, Loading };
    Q_ENUM(State)

    // Tested in this order: no folder wins even over a list that still holds songs, and the
    // loading flag matters only while the list is empty. An empty folder path is still a folder.
    static State stateFor(bool hasFolder, bool hasSongs, bool isLoadingCache);

    explicit SongsTabState(QObject *parent = nullptr);

    DataManager *dataManager() const { return m_dataManager; }
    void setDataManager(DataManager *dataManager);
    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);

    State state() const;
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
};
