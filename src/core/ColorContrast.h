#pragma once

#include <QColor>

// Contrast between colours as the Web Content Accessibility Guidelines measure it: from 1 (the
// same luminance) to 21 (black on white); body text wants at least 4.5.
namespace ColorContrast {

constexpr double readableRatio = 4.5;

// WCAG relative luminance of the colour's opaque sRGB value (its alpha is ignored).
double relativeLuminance(const QColor &color);
double ratio(const QColor &first, const QColor &second);
// `top` laid over an opaque `bottom` at top's alpha.
QColor over(const QColor &top, const QColor &bottom);
// `preferred` where it reads on the opaque `background`, else black or white, whichever reads better.
QColor readableOn(const QColor &background, const QColor &preferred);

} // namespace ColorContrast
