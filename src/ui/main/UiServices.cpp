/*
 * Keeps one UiServices per QML engine in a process-wide table: install() records it and sets the
 * import path and image providers, and create() hands it to QML as the Services singleton.
 */
#include "UiServices.h"

#include "CoverImageProvider.h"
#include "IconImageProvider.h"
#include "ShadowImageProvider.h"

#include <QHash>
#include <QQmlEngine>

namespace {

// A function-local static exists before first use, and its QPointer entries read as null once the
// services are destroyed.
QHash<QQmlEngine *, QPointer<UiServices>> &installed()
{
    static QHash<QQmlEngine *, QPointer<UiServices>> services;
    return services;
}

} // namespace

UiServices::UiServices(QObject *parent) : QObject(parent) {}

void UiServices::install(QQmlEngine &engine, UiServices *services)
{
    // The app's QML modules are compiled into the program, under qrc:/<URI path>.
    engine.addImportPath(QStringLiteral("qrc:/"));
    installed().insert(&engine, services);
    // Drops the entry when the engine goes, so a later engine at the same address cannot find
    // stale services.
    QObject::connect(&engine, &QObject::destroyed, [enginePointer = &engine] { installed().remove(enginePointer); });
    engine.addImageProvider(QStringLiteral("icons"), new IconImageProvider);
    engine.addImageProvider(QStringLiteral("covers"), new CoverImageProvider);
    engine.addImageProvider(QStringLiteral("shadows"), new ShadowImageProvider);
}

UiServices *UiServices::forEngine(QQmlEngine *engine) { return installed().value(engine); }

UiServices *UiServices::create(QQmlEngine *engine, QJSEngine *)
{
    UiServices *services = forEngine(engine);
    // CppOwnership keeps the QML engine from deleting services it was only lent; with none
    // installed, QML gets null.
    if (services)
        QQmlEngine::setObjectOwnership(services, QQmlEngine::CppOwnership);
    return services;
}

QColor UiServices::windowBackground(bool dark)
{
    return AppTheme::windowBackground(dark ? AppTheme::Mode::Dark : AppTheme::Mode::Light);
}
