#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the whole app at a fresh temporary folder: XDG_DATA_HOME (documents, statistics, logs)
// and XDG_CONFIG_HOME (user defaults). Create one at the start of initTestCase(), before any
// store or QSettings is touched.
class TestEnvironment
{
public:
    TestEnvironment();

    QString root() const { return m_dir.path(); }
    QString dataHome() const;
    QString configHome() const;
    QString documentsFolder() const;

    // A folder for files the tests leave behind for people to look at (rendered screens).
    static QString artifactsFolder();

private:
    QTemporaryDir m_dir;
};
