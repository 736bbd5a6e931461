#include "AboutViewModel.h"

#include "LanguageFollower.h"
#include "LocalizationManager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

SocialMediaListModel::SocialMediaListModel(QObject *parent) : QAbstractListModel(parent), m_entries(builtInEntries()) {}

// Four entries in fixed order; each call makes new UUIDs, so ids differ between model instances
// but stay fixed within one.
QList<SocialMedia> SocialMediaListModel::builtInEntries()
{
    // The project's own channels; the two profile links open the apps through their own schemes.
    return {
        {QUuid::createUuid(), QStringLiteral("social.website"), QStringLiteral("quavermill.app"),
         QStringLiteral("https://quavermill.app"), QStringLiteral("globe")},
        {QUuid::createUuid(), QStringLiteral("social.xhs"), QStringLiteral("Quavermill"),
         QStringLiteral("xhsdiscover://user/5f1c2a9e0000000001008d3b"), QStringLiteral("person.crop.square")},
        {QUuid::createUuid(), QStringLiteral("social.weibo"), QStringLiteral("@Quavermill"),
         QStringLiteral("sinaweibo://userinfo?uid=7784512930"), QStringLiteral("bubble.left.and.bubble.right")},
        {QUuid::createUuid(), QStringLiteral("social.email"), QStringLiteral("support@quavermill.app"),
         QStringLiteral("mailto:support@quavermill.app"), QStringLiteral("envelope")},
    };
}

void SocialMediaListModel::setLocalization(LocalizationManager *localization)
{
    if (followLanguage(m_localization, localization, this, &SocialMediaListModel::namesChanged))
        namesChanged();
}

void SocialMediaListModel::namesChanged()
{
    // Only names depend on the language, so just NameRole is announced; the empty guard avoids
    // index(-1).
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), {NameRole});
}

int SocialMediaListModel::rowCount(const QModelIndex &parent) const
{
    // Flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SocialMediaListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SocialMedia &entry = m_entries.at(index.row());
    switch (role) {
    case IdRole:
        return entry.id.toString(QUuid::WithoutBraces);
    case NameRole:
        // Falls back to the raw key when no manager is set.
        return m_localization ? m_localization->localizedString(entry.name) : entry.name;
    case DisplayValueRole:
        return entry.displayValue;
    case UrlRole:
        return entry.url;
    case IconRole:
        return entry.icon;
    default:
        return {};
    }
}

QHash<int, QByteArray> SocialMediaListModel::roleNames() const
{
    return {{IdRole, "entryId"}, {NameRole, "name"}, {DisplayValueRole, "displayValue"}, {UrlRole, "url"}, {IconRole, "iconName"}};
}

namespace {
// One icon URL shared by every AboutViewModel; set it before the views load, since the property is
// constant.
QUrl &applicationIcon()
{
    static QUrl source;
    return source;
}
} // namespace

AboutViewModel::AboutViewModel(QObject *parent) : QObject(parent) {}

void AboutViewModel::setApplicationIconSource(const QUrl &source) { applicationIcon() = source; }

QUrl AboutViewModel::appIconSource() const { return applicationIcon(); }

void AboutViewModel::setLocalization(LocalizationManager *localization)
{
    if (!followLanguage(m_localization, localization, this, &AboutViewModel::textsChanged))
        return;
    m_socialMedias.setLocalization(localization);
    emit textsChanged();
}

QString AboutViewModel::lookup(const QString &key) const
{
    return m_localization ? m_localization->localizedString(key) : key;
}

QString AboutViewModel::versionText(const QString &applicationVersion)
{
    // An empty application version, as when the build set none, falls back to a fixed default.
    return applicationVersion.isEmpty() ? QStringLiteral("1.0.0") : applicationVersion;
}

QString AboutViewModel::appVersion() const { return versionText(QCoreApplication::applicationVersion()); }

QString AboutViewModel::versionLine() const { return lookup(QStringLiteral("version")) + u' ' + appVersion(); }

QString AboutViewModel::copyright() const { return lookup(QStringLiteral("copyright")); }

bool AboutViewModel::isOpenableLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // StrictMode rejects malformed text, and relative text such as a bare icon name has no scheme,
    // so both fail; a mail or web address passes.
    return url.isValid() && !url.scheme().isEmpty();
}

bool AboutViewModel::openLink(int row) const
{
    const QList<SocialMedia> &entries = m_socialMedias.entries();
    // Out-of-range rows and non-URL texts return false without touching the desktop.
    if (row < 0 || row >= entries.size() || !isOpenableLink(entries.at(row).url))
        return false;
    QDesktopServices::openUrl(QUrl(entries.at(row).url, QUrl::StrictMode));
    // True means the link was handed over; openUrl's own result is not checked.
    return true;
}
