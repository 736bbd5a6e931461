/*
 * Each call opens a fresh INI-format QSettings on filePath(), so the location is checked again on
 * every read and write. QSettings writes changes back when it is destroyed at the end of the call.
 */
#include "UserDefaults.h"

#include "Console.h"
#include "RegularFile.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace UserDefaults {

namespace {

// The file QSettings would choose for the app's user scope.
QString standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quavermill/Quavermill.conf");
}

QString standInFor(const QString &refused)
{
    static QTemporaryDir folder;
    static QString reported;
    // Prints once per refused path rather than on every call; a different refused path prints
    // again.
    if (reported != refused) {
        reported = refused;
        Console::printLine(QStringLiteral("[UserDefaults] ") + RegularFile::describe(RegularFile::Status::notRegular, refused)
                           + QStringLiteral(" Preferences are kept for this run only."));
    }
    return folder.filePath(QStringLiteral("Quavermill.conf"));
}

QSettings settings()
{
    return QSettings(filePath(), QSettings::IniFormat);
}

} // namespace

QString filePath()
{
    const QString path = standardFilePath();
    return RegularFile::check(path) == RegularFile::Status::notRegular ? standInFor(path) : path;
}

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
