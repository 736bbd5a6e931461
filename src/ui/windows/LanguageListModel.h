#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "LocalizationManager.h"

// The language menu's rows: every interface language in menu order, the one in use marked. A
// language change moves the mark and keeps the rows, so the menu item a choice triggered outlives
// the choice: a menu whose item goes while it is being triggered never hears of it and stays open.
class LanguageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings view model")

public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        NameRole,
        InUseRole,
    };
    Q_ENUM(Role)

    explicit LanguageListModel(QObject *parent = nullptr);

    void setLocalization(LocalizationManager *localization);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // The row of the language in use; -1 for a code of no language the menu offers.
    int rowInUse() const;
    void languageChanged();

    const QList<LocalizationManager::Language> m_languages;
    QPointer<LocalizationManager> m_localization;
    int m_markedRow = -1;
};
