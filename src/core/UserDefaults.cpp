#include "UserDefaults.h"

namespace UserDefaults {

namespace {
QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quavermill"),
                     QStringLiteral("Quavermill"));
}
} // namespace

QVariant value(const QString &key, const QVariant &fallback)
{
    return settings().value(key, fallback);
}

bool contains(const QString &key)
{
    return settings().contains(key);
}

void setValue(const QString &key, const QVariant &value)
{
    settings().setValue(key, value);
}

void remove(const QString &key)
{
    settings().remove(key);
}

void clearDomain()
{
    settings().clear();
}

void sync()
{
    settings().sync();
}

} // namespace UserDefaults
