/*
 * Picks Qt Quick's scene graph backend once per process and prints the reason. applyToThisProcess
 * runs decide only on its first call. decide defers to a backend already fixed in the environment
 * or in code. Otherwise it probes OpenGL with a throw-away context, and switches to the software
 * renderer where no context can be made current or GL_RENDERER names a software rasterizer.
 */
#include "RendererChoice.h"

#include "Console.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <utility>

namespace {
// Qt Quick's own choices of backend; QMLSCENE_DEVICE is the older name of QT_QUICK_BACKEND.
constexpr const char *backendVariables[] = {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"};
// The names Mesa's software rasterizers give as GL_RENDERER.
constexpr const char *softwareRasterizers[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
// Set by the first applyToThisProcess and never cleared, so every later call returns at once.
bool applied = false;
} // namespace

void RendererChoice::applyToThisProcess()
{
    // std::exchange stores true and returns the old value, which is false only on the first call.
    if (std::exchange(applied, true))
        return;
    Console::printLine(QStringLiteral("[Rendering] ") + decide());
}

QString RendererChoice::decide()
{
    if (const std::optional<QString> elsewhere = choiceMadeElsewhere())
        return QStringLiteral("Renderer chosen in ") + *elsewhere;
    const std::optional<QByteArray> renderer = openGLRenderer();
    if (!renderer) {
        // Qt's default renderer is OpenGL on this platform, and would abort at the first window.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return QStringLiteral("Software renderer: no OpenGL context could be made");
    }
    const QString name = QString::fromUtf8(*renderer);
    if (!isSoftwareRasterizer(*renderer))
        return QStringLiteral("OpenGL renderer on ") + name;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return QStringLiteral("Software renderer: OpenGL here is ") + name
           + QStringLiteral(", a software rasterizer that would redraw the whole window at every frame");
}

std::optional<QString> RendererChoice::choiceMadeElsewhere()
{
    for (const char *variable : backendVariables) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return QLatin1String(variable) + QLatin1Char('=') + qEnvironmentVariable(variable);
    }
    // QQuickWindow::setSceneGraphBackend, or setGraphicsApi with the software backend.
    const QString backend = QQuickWindow::sceneGraphBackend();
    if (!backend.isEmpty())
        return QStringLiteral("code: ") + backend;
    return std::nullopt;
}

std::optional<QByteArray> RendererChoice::openGLRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return std::nullopt;
    QOffscreenSurface surface; // goes before the context
    surface.setFormat(context.format());
    surface.create();
    // A surface that failed to create cannot take the context, so this counts the same as having
    // no OpenGL at all.
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return std::nullopt;
    std::optional<QByteArray> renderer;
    // glGetString may answer null; renderer then stays empty, and decide takes the software
    // renderer even though a context was made.
    if (const GLubyte *name = context.functions()->glGetString(GL_RENDERER))
        renderer = QByteArray(reinterpret_cast<const char *>(name));
    context.doneCurrent();
    return renderer;
}

bool RendererChoice::isSoftwareRasterizer(const QByteArray &renderer)
{
    // Lowercased so that names in any case match the lowercase list: for example, "LLVMPIPE (256
    // bits)" becomes "llvmpipe (256 bits)", which contains "llvmpipe".
    const QByteArray name = renderer.toLower();
    for (const char *rasterizer : softwareRasterizers) {
        if (name.contains(rasterizer))
            return true;
    }
    return false;
}
