#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "LocalizationManager.h"

// The tab bar's titles, one per tab in tab order, looked up live: a language change publishes a
// new list, which rebuilds the bar.
class TabBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY localizationChanged)
    Q_PROPERTY(QStringList titles READ titles NOTIFY titlesChanged)

public:
    explicit TabBarModel(QObject *parent = nullptr);

    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);

    QStringList titles() const;

signals:
    void localizationChanged();
    void titlesChanged();

private:
    QPointer<LocalizationManager> m_localization;
};
