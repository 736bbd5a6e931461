#include "QuitSignals.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication::setOrganizationName(QStringLiteral("Quavermill"));
    QGuiApplication::setApplicationName(QStringLiteral("Quavermill"));
    QGuiApplication app(argc, argv);

    QuitSignals quitSignals; // SIGTERM, SIGINT and SIGHUP leave through the normal quit path

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Quavermill/App/Main.qml")));
    return app.exec();
}
