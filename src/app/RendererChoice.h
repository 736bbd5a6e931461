#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Which Qt Quick scene graph backend the app renders with. Where OpenGL is itself a software
// rasterizer (Mesa's llvmpipe in virtual machines, remote desktops, machines without GPU
// drivers), Qt's OpenGL renderer redraws the whole window at every frame of an animation, some
// 1.5 cores for the panels' breathing close handle; Qt Quick's software renderer repaints only
// what changed. Where no OpenGL context can be made at all (no GLX or EGL, indirect rendering
// over ssh -X, a broken driver), Qt's OpenGL renderer would abort at the first window: the
// software renderer draws there too. On a GPU Qt's default stays. A backend chosen in Qt's
// environment variables, or in code before this runs, still wins.
class RendererChoice
{
public:
    // After the application object (the probe needs the platform) and before the first window;
    // prints which renderer and why. The first call decides: later ones do nothing.
    static void applyToThisProcess();

private:
    // The variable and its value (or the code's choice) that already fixed the backend; none when
    // the app may choose.
    static std::optional<QString> choiceMadeElsewhere();
    // GL_RENDERER of a throw-away context, or none where no OpenGL context could be made current.
    static std::optional<QByteArray> openGLRenderer();
    static bool isSoftwareRasterizer(const QByteArray &renderer);
    // The console line for what this process renders with.
    static QString decide();
};
