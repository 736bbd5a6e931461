/*
 * A QML element for the favourites tab's empty state: emptyTitle and emptyMessage come from the
 * localisation manager set on it, and they share textsChanged with the localization property, so
 * setting a manager or switching language makes bindings read both texts again.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "LocalizationManager.h"

// The favourites tab's empty state: its icon and texts, following the interface language.
class FavoritesTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY textsChanged)
    Q_PROPERTY(QString iconName READ iconName CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY textsChanged)

public:
    explicit FavoritesTabState(QObject *parent = nullptr);

    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);
    QString iconName() const { return QStringLiteral("heart.slash"); }
    QString emptyTitle() const;
    QString emptyMessage() const;

signals:
    void textsChanged();

private:
    QString text(const QString &key) const;

    // A destroyed manager reads as null, so the texts fall back to their keys.
    QPointer<LocalizationManager> m_localization;
};
