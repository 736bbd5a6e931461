#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include "LocalizationManager.h"


// One of the About window's contact links.
struct SocialMedia
{
    QUuid id;
    QString name; // a string-table key
    QString displayValue;
    QString url;
    QString icon; // an icon name
};

// The About window's link rows, always website, profile, microblog, e-mail, in that order.
class SocialMediaListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the about view model")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole, // looked up in the interface language
        DisplayValueRole,
        UrlRole,
        IconRole,
    };
    Q_ENUM(Role)

    explicit SocialMediaListModel(QObject *parent = nullptr);

    // The project's own contact channels, with new ids.
    static QList<SocialMedia> builtInEntries();

    void setLocalization(LocalizationManager *localization);
    const QList<SocialMedia> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void namesChanged();

    QList<SocialMedia> m_entries;
    QPointer<LocalizationManager> m_localization;
};

// The About window's texts, version and links.
class AboutViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY textsChanged)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    // The application's icon; empty when it has none.
    Q_PROPERTY(QUrl appIconSource READ appIconSource CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY textsChanged)
    Q_PROPERTY(QString copyright READ copyright NOTIFY textsChanged)
    Q_PROPERTY(SocialMediaListModel *socialMedias READ socialMedias CONSTANT)

public:
    explicit AboutViewModel(QObject *parent = nullptr);

    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);

    // The version the program was built as; "1.0.0" when the build gave none.
    QString appVersion() const;
    static QString versionText(const QString &applicationVersion);
    static void setApplicationIconSource(const QUrl &source);
    QUrl appIconSource() const;
    // "<version label> <version>".
    QString versionLine() const;
    QString copyright() const;
    SocialMediaListModel *socialMedias() { return &m_socialMedias; }

    // A row's click: hands its link to the desktop when the text forms a URL; nothing otherwise.
    Q_INVOKABLE bool openLink(int row) const;
    static bool isOpenableLink(const QString &text);

signals:
    void textsChanged();

private:
    QString lookup(const QString &key) const;

    QPointer<LocalizationManager> m_localization;
    SocialMediaListModel m_socialMedias;
};
