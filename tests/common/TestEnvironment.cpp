/*
 * Creates the data and config folders inside its temporary directory and points XDG_DATA_HOME and
 * XDG_CONFIG_HOME at them, so that paths resolved later land there.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>

TestEnvironment::TestEnvironment()
{
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
}

QString TestEnvironment::dataHome() const { return m_dir.path() + QStringLiteral("/data"); }

QString TestEnvironment::configHome() const { return m_dir.path() + QStringLiteral("/config"); }

QString TestEnvironment::documentsFolder() const { return dataHome() + QStringLiteral("/Quavermill/Documents"); }

QString TestEnvironment::artifactsFolder()
{
    // The environment variable wins when it is set and non-empty; otherwise a test-artifacts
    // folder under the current directory is used, created if needed.
    QString folder = qEnvironmentVariable("QUAVERMILL_TEST_ARTIFACTS");
    if (folder.isEmpty())
        folder = QDir::currentPath() + QStringLiteral("/test-artifacts");
    QDir().mkpath(folder);
    return folder;
}
