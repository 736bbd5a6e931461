#include "AboutViewModel.h"
#include "QuavermillApp.h"
#include "QuitSignals.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quavermill_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quavermill_AppPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication::setOrganizationName(QStringLiteral("Quavermill"));
    QGuiApplication::setApplicationName(QStringLiteral("Quavermill"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUAVERMILL_VERSION));
    // The desktop entry's name, which desktop shells and the media-key service match windows by.
    QGuiApplication::setDesktopFileName(QStringLiteral("quavermill"));
    QuavermillApp::prepareRendering();
    QGuiApplication app(argc, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Quavermill/App/desktop/quavermill.svg")));
    AboutViewModel::setApplicationIconSource(QUrl(QStringLiteral("qrc:/Quavermill/App/desktop/quavermill.svg")));

    QuitSignals quitSignals; // SIGTERM, SIGINT and SIGHUP leave through the normal quit path

    QuavermillApp quavermill;
    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QCoreApplication::quit);
    if (!quavermill.buildScenes(engine))
        return 1;
    app.exec();
    return 0;
}
