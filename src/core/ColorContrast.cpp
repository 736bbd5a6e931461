/*
 * Measures WCAG contrast between colours. Each channel is linearised, the channels are weighted
 * into a relative luminance, and two luminances give a ratio. over() flattens a translucent colour
 * onto an opaque one, so readableOn judges the colour as it will actually appear and falls back to
 * black or white when that colour is too faint.
 */
#include "ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace ColorContrast {

namespace {

double linear(float channel)
{
    // This is the sRGB transfer curve: a straight segment near black, a 2.4 power above it; 0 maps
    // to 0 and 1 maps to 1.
    return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ratio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The 0.05 on both sides keeps the ratio finite when one colour is black: white against black
    // gives (1 + 0.05) / (0 + 0.05) = 21. The argument order does not matter.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor over(const QColor &top, const QColor &bottom)
{
    const QColor upper = top.toRgb();
    const QColor lower = bottom.toRgb();
    const float alpha = upper.alphaF();
    // For example, white at alpha 0.5 over black gives 0.5 per channel. The result is opaque,
    // since fromRgbF gets no alpha.
    const auto mix = [alpha](float a, float b) { return a * alpha + b * (1.0f - alpha); };
    return QColor::fromRgbF(mix(upper.redF(), lower.redF()), mix(upper.greenF(), lower.greenF()),
                            mix(upper.blueF(), lower.blueF()));
}

QColor readableOn(const QColor &background, const QColor &preferred)
{
    // When it reads, the composite is returned, not `preferred` with its own alpha.
    const QColor shown = over(preferred, background);
    if (ratio(shown, background) >= readableRatio)
        return shown;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // A tie goes to black.
    return ratio(black, background) >= ratio(white, background) ? black : white;
}

} // namespace ColorContrast
