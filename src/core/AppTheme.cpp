/*
 * Builds the nineteen built-in colour themes from literal RGB values and derives the menu-bar
 * colours from a theme's mode, accent and primary text. Small helpers make opaque colours from 0–1
 * components, set a colour's alpha and stand in for the desktop's light-appearance system colours.
 * builtIn copies a 24-colour array into the named fields in a fixed order and gives each theme a
 * fresh QUuid. The theme list is a function-local static built on first use, and defaultTheme
 * copies its first entry, so both stay fixed for the rest of the run. The menu-bar colours are not
 * stored but computed through ColorContrast on every call.
 */
#include "AppTheme.h"

#include "ColorContrast.h"

namespace {
// Components run from 0 to 1 and alpha stays fully opaque. The explicit float casts narrow each
// double, so a value such as 0.48 keeps only single precision.
QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

// The colour is taken by value, so the caller's colour is untouched. The alpha is replaced, not
// multiplied: withOpacity(withOpacity(c, 0.5), 0.2) ends at 0.2, and 0.12 on an opaque accent
// gives alpha 0.12.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// Opaque white and black. Every theme except "Coffee" uses them as button and selected-item
// foregrounds, and black is the base of separatorColor.
QColor white() { return rgb(1, 1, 1); }
QColor black() { return rgb(0, 0, 0); }
// Fully transparent black; every built-in theme uses it as listRowBackground.
QColor clear() { return QColor::fromRgbF(0, 0, 0, 0); }

// The desktop's system colours in their light appearance: only the light themes use them, and a
// light theme is always drawn in the light appearance.
QColor controlBackgroundColor() { return white(); }
// 0.925 of 255 is 235.875, next to the 0xEC (236) that windowBackground gives the light mode.
QColor windowBackgroundColor() { return rgb(0.925, 0.925, 0.925); }
// Black at 10% alpha; the light themes take it as their dividerColor.
QColor separatorColor() { return withOpacity(black(), 0.1); }

// colors must follow the field order below: 0–6 are base and text colours; 7–13 are card, row,
// hover, sidebar, header, border and divider; 14–19 are button, selection and icons; 20–23 are the
// start and end of the two gradients. Because the parameter is a std::array of colorCount, a list
// longer than 24 does not compile, while a shorter one compiles and leaves the tail as
// default-constructed, invalid QColors.
AppTheme builtIn(const QString &name, AppTheme::Mode mode, const std::array<QColor, AppTheme::colorCount> &colors)
{
    AppTheme theme;
    // createUuid gives a new random id on every call, so the same theme gets a different id in
    // each run. Within a run, the static list keeps the ids it was given.
    theme.id = QUuid::createUuid();
    theme.name = name;
    theme.mode = mode;
    // In "Ocean", colors[0] rgb(0, 0.48, 0.8) becomes primaryColor and colors[2] rgb(0, 0.55, 0.9)
    // becomes accentColor.
    theme.primaryColor = colors[0];
    theme.secondaryColor = colors[1];
    theme.accentColor = colors[2];
    theme.primaryTextColor = colors[3];
    theme.secondaryTextColor = colors[4];
    theme.tertiaryTextColor = colors[5];
    theme.accentTextColor = colors[6];
    // From here the indices follow the second row of each table entry. For the light themes
    // colors[7] is controlBackgroundColor(), so their cards are opaque white.
    theme.cardBackground = colors[7];
    theme.listRowBackground = colors[8];
    theme.listRowHoverBackground = colors[9];
    theme.sidebarBackground = colors[10];
    theme.headerBackground = colors[11];
    theme.borderColor = colors[12];
    theme.dividerColor = colors[13];
    // The third row of each entry starts here. In "Monokai", buttonBackground takes colors[14]
    // rgb(0.65, 0.89, 0.18) while selectedItemBackground takes colors[16] rgb(0.99, 0.15, 0.44),
    // so button and selection need not match.
    theme.buttonBackground = colors[14];
    theme.buttonForeground = colors[15];
    theme.selectedItemBackground = colors[16];
    theme.selectedItemForeground = colors[17];
    theme.iconPrimary = colors[18];
    theme.iconSecondary = colors[19];
    // The last row holds the two gradient pairs. Every dark theme gives the footer the same start
    // and end colour, while each light theme uses two different translucent colours there.
    theme.mainBackgroundStart = colors[20];
    theme.mainBackgroundEnd = colors[21];
    theme.footerBackgroundStart = colors[22];
    theme.footerBackgroundEnd = colors[23];
    return theme;
}
} // namespace

QString AppTheme::localizationKey() const
{
    // The name is lower-cased with its spaces kept, so "Rose Gold" gives "theme_rose gold";
    // renaming a theme changes its key.
    return QStringLiteral("theme_") + name.toLower();
}

QColor AppTheme::windowBackground(Mode mode)
{
    // Depends only on the mode, never on a theme colour: all fifteen dark themes share the 0x1E
    // grey and the four light ones the 0xEC grey.
    return mode == Mode::Dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC);
}

// The window colour comes from the mode, so two themes with the same primary text but different
// modes can get different menu-bar text. The choice itself is made by ColorContrast::readableOn.
QColor AppTheme::menuBarTextColor() const { return ColorContrast::readableOn(windowBackground(), primaryTextColor); }

QColor AppTheme::menuBarHighlight() const
{
    // The accent is given 25% alpha and handed, with the opaque window colour, to
    // ColorContrast::over. The highlight thus depends on both the accent and the mode, and it is
    // recomputed on every call.
    return ColorContrast::over(withOpacity(accentColor, 0.25), windowBackground());
}

QColor AppTheme::menuBarHighlightedTextColor() const
{
    // Builds on menuBarHighlight, so the highlighted text is judged against that mark rather than
    // the plain window colour; in Dark mode the mark is computed over the 0x1E grey.
    return ColorContrast::readableOn(menuBarHighlight(), primaryTextColor);
}

const QList<AppTheme> &AppTheme::builtInThemes()
{
    // A function-local static, built once on the first call and returned by reference after that;
    // C++ guarantees one initialization even when several threads call at once. The four light
    // themes come first and draw on the light system-colour helpers, while the fifteen dark themes
    // give their own colour for every slot. Each entry's rows hold 7, 7, 6 and 4 colours, matching
    // the index groups builtIn reads.
    static const QList<AppTheme> themes{
        builtIn(QStringLiteral("Ocean"), AppTheme::Mode::Light,
         {rgb(0, 0.48, 0.8), rgb(0, 0.7, 0.75), rgb(0, 0.55, 0.9), rgb(0.1, 0.15, 0.25), rgb(0.3, 0.35, 0.45), rgb(0.45, 0.5, 0.6), rgb(0, 0.55, 0.9),
          controlBackgroundColor(), clear(), withOpacity(rgb(0, 0.55, 0.9), 0.12), withOpacity(windowBackgroundColor(), 0.5), withOpacity(rgb(0, 0.48, 0.8), 0.08), withOpacity(rgb(0, 0.55, 0.9), 0.3), separatorColor(),
          rgb(0, 0.55, 0.9), white(), rgb(0, 0.55, 0.9), white(), rgb(0, 0.55, 0.9), rgb(0.3, 0.35, 0.45),
          withOpacity(rgb(0, 0.48, 0.8), 0.15), withOpacity(rgb(0, 0.7, 0.75), 0.1), withOpacity(rgb(0, 0.48, 0.8), 0.05), withOpacity(rgb(0, 0.7, 0.75), 0.05)}),
        builtIn(QStringLiteral("Purpleize"), AppTheme::Mode::Light,
         {rgb(0.35, 0.2, 0.7), rgb(0.55, 0.27, 0.75), rgb(0.65, 0.3, 0.85), rgb(0.2, 0.1, 0.3), rgb(0.4, 0.3, 0.5), rgb(0.5, 0.4, 0.6), rgb(0.65, 0.3, 0.85),
          controlBackgroundColor(), clear(), withOpacity(rgb(0.65, 0.3, 0.85), 0.12), withOpacity(windowBackgroundColor(), 0.5), withOpacity(rgb(0.35, 0.2, 0.7), 0.08), withOpacity(rgb(0.65, 0.3, 0.85), 0.3), separatorColor(),
          rgb(0.65, 0.3, 0.85), white(), rgb(0.65, 0.3, 0.85), white(), rgb(0.65, 0.3, 0.85), rgb(0.4, 0.3, 0.5),
          withOpacity(rgb(0.35, 0.2, 0.7), 0.15), withOpacity(rgb(0.55, 0.27, 0.75), 0.1), withOpacity(rgb(0.35, 0.2, 0.7), 0.05), withOpacity(rgb(0.55, 0.27, 0.75), 0.05)}),
        builtIn(QStringLiteral("Sunset"), AppTheme::Mode::Light,
         {rgb(0.95, 0.5, 0.2), rgb(0.95, 0.4, 0.6), rgb(0.98, 0.35, 0.5), rgb(0.3, 0.15, 0.1), rgb(0.5, 0.3, 0.25), rgb(0.6, 0.4, 0.35), rgb(0.98, 0.35, 0.5),
          controlBackgroundColor(), clear(), withOpacity(rgb(0.98, 0.35, 0.5), 0.12), withOpacity(windowBackgroundColor(), 0.5), withOpacity(rgb(0.95, 0.5, 0.2), 0.08), withOpacity(rgb(0.98, 0.35, 0.5), 0.3), separatorColor(),
          rgb(0.98, 0.35, 0.5), white(), rgb(0.98, 0.35, 0.5), white(), rgb(0.98, 0.35, 0.5), rgb(0.5, 0.3, 0.25),
          withOpacity(rgb(0.95, 0.5, 0.2), 0.15), withOpacity(rgb(0.95, 0.4, 0.6), 0.1), withOpacity(rgb(0.95, 0.5, 0.2), 0.05), withOpacity(rgb(0.95, 0.4, 0.6), 0.05)}),
        builtIn(QStringLiteral("Forest"), AppTheme::Mode::Light,
         {rgb(0.2, 0.7, 0.3), rgb(0.4, 0.85, 0.65), rgb(0.15, 0.75, 0.35), rgb(0.1, 0.25, 0.15), rgb(0.25, 0.45, 0.3), rgb(0.4, 0.55, 0.45), rgb(0.15, 0.75, 0.35),
          controlBackgroundColor(), clear(), withOpacity(rgb(0.15, 0.75, 0.35), 0.12), withOpacity(windowBackgroundColor(), 0.5), withOpacity(rgb(0.2, 0.7, 0.3), 0.08), withOpacity(rgb(0.15, 0.75, 0.35), 0.3), separatorColor(),
          rgb(0.15, 0.75, 0.35), white(), rgb(0.15, 0.75, 0.35), white(), rgb(0.15, 0.75, 0.35), rgb(0.25, 0.45, 0.3),
          withOpacity(rgb(0.2, 0.7, 0.3), 0.15), withOpacity(rgb(0.4, 0.85, 0.65), 0.1), withOpacity(rgb(0.2, 0.7, 0.3), 0.05), withOpacity(rgb(0.4, 0.85, 0.65), 0.05)}),
        builtIn(QStringLiteral("Midnight"), AppTheme::Mode::Dark,
         {rgb(0.25, 0.27, 0.3), rgb(0.15, 0.16, 0.18), rgb(0.7, 0.75, 0.85), rgb(0.95, 0.96, 0.97), rgb(0.75, 0.77, 0.8), rgb(0.6, 0.63, 0.68), rgb(0.7, 0.75, 0.85),
          withOpacity(rgb(0.25, 0.27, 0.3), 0.3), clear(), withOpacity(rgb(0.7, 0.75, 0.85), 0.15), withOpacity(rgb(0.25, 0.27, 0.3), 0.4), withOpacity(rgb(0.25, 0.27, 0.3), 0.25), withOpacity(rgb(0.7, 0.75, 0.85), 0.3), withOpacity(rgb(0.7, 0.75, 0.85), 0.2),
          rgb(0.7, 0.75, 0.85), black(), rgb(0.7, 0.75, 0.85), black(), rgb(0.7, 0.75, 0.85), rgb(0.75, 0.77, 0.8),
          rgb(0.25, 0.27, 0.3), rgb(0.15, 0.16, 0.18), rgb(0.1, 0.12, 0.15), rgb(0.1, 0.12, 0.15)}),
        builtIn(QStringLiteral("Rose Gold"), AppTheme::Mode::Dark,
         {rgb(0.3, 0.25, 0.28), rgb(0.2, 0.18, 0.2), rgb(0.9, 0.65, 0.7), rgb(0.97, 0.92, 0.94), rgb(0.8, 0.7, 0.73), rgb(0.65, 0.58, 0.6), rgb(0.9, 0.65, 0.7),
          withOpacity(rgb(0.3, 0.25, 0.28), 0.3), clear(), withOpacity(rgb(0.9, 0.65, 0.7), 0.15), withOpacity(rgb(0.3, 0.25, 0.28), 0.4), withOpacity(rgb(0.3, 0.25, 0.28), 0.25), withOpacity(rgb(0.9, 0.65, 0.7), 0.3), withOpacity(rgb(0.9, 0.65, 0.7), 0.2),
          rgb(0.9, 0.65, 0.7), black(), rgb(0.9, 0.65, 0.7), black(), rgb(0.9, 0.65, 0.7), rgb(0.8, 0.7, 0.73),
          rgb(0.3, 0.25, 0.28), rgb(0.2, 0.18, 0.2), rgb(0.15, 0.12, 0.14), rgb(0.15, 0.12, 0.14)}),
        builtIn(QStringLiteral("Galaxy"), AppTheme::Mode::Dark,
         {rgb(0.15, 0.1, 0.3), rgb(0.08, 0.05, 0.15), rgb(0.3, 0.85, 0.95), rgb(0.92, 0.95, 0.98), rgb(0.65, 0.7, 0.75), rgb(0.5, 0.55, 0.6), rgb(0.3, 0.85, 0.95),
          withOpacity(rgb(0.15, 0.1, 0.3), 0.3), clear(), withOpacity(rgb(0.3, 0.85, 0.95), 0.15), withOpacity(rgb(0.15, 0.1, 0.3), 0.4), withOpacity(rgb(0.15, 0.1, 0.3), 0.25), withOpacity(rgb(0.3, 0.85, 0.95), 0.3), withOpacity(rgb(0.3, 0.85, 0.95), 0.2),
          rgb(0.3, 0.85, 0.95), black(), rgb(0.3, 0.85, 0.95), black(), rgb(0.3, 0.85, 0.95), rgb(0.65, 0.7, 0.75),
          rgb(0.15, 0.1, 0.3), rgb(0.08, 0.05, 0.15), rgb(0.05, 0.02, 0.1), rgb(0.05, 0.02, 0.1)}),
        builtIn(QStringLiteral("Scarlet"), AppTheme::Mode::Dark,
         {rgb(0.25, 0.08, 0.1), rgb(0.12, 0.05, 0.06), rgb(0.95, 0.3, 0.35), rgb(0.98, 0.9, 0.91), rgb(0.75, 0.6, 0.62), rgb(0.6, 0.5, 0.52), rgb(0.95, 0.3, 0.35),
          withOpacity(rgb(0.25, 0.08, 0.1), 0.3), clear(), withOpacity(rgb(0.95, 0.3, 0.35), 0.15), withOpacity(rgb(0.25, 0.08, 0.1), 0.4), withOpacity(rgb(0.25, 0.08, 0.1), 0.25), withOpacity(rgb(0.95, 0.3, 0.35), 0.3), withOpacity(rgb(0.95, 0.3, 0.35), 0.2),
          rgb(0.95, 0.3, 0.35), white(), rgb(0.95, 0.3, 0.35), white(), rgb(0.95, 0.3, 0.35), rgb(0.75, 0.6, 0.62),
          rgb(0.25, 0.08, 0.1), rgb(0.12, 0.05, 0.06), rgb(0.1, 0.03, 0.05), rgb(0.1, 0.03, 0.05)}),
        builtIn(QStringLiteral("Emerald"), AppTheme::Mode::Dark,
         {rgb(0.08, 0.22, 0.15), rgb(0.05, 0.12, 0.08), rgb(0.3, 0.9, 0.6), rgb(0.9, 0.98, 0.93), rgb(0.6, 0.75, 0.65), rgb(0.5, 0.6, 0.55), rgb(0.3, 0.9, 0.6),
          withOpacity(rgb(0.08, 0.22, 0.15), 0.3), clear(), withOpacity(rgb(0.3, 0.9, 0.6), 0.15), withOpacity(rgb(0.08, 0.22, 0.15), 0.4), withOpacity(rgb(0.08, 0.22, 0.15), 0.25), withOpacity(rgb(0.3, 0.9, 0.6), 0.3), withOpacity(rgb(0.3, 0.9, 0.6), 0.2),
          rgb(0.3, 0.9, 0.6), black(), rgb(0.3, 0.9, 0.6), black(), rgb(0.3, 0.9, 0.6), rgb(0.6, 0.75, 0.65),
          rgb(0.08, 0.22, 0.15), rgb(0.05, 0.12, 0.08), rgb(0.03, 0.08, 0.05), rgb(0.03, 0.08, 0.05)}),
        builtIn(QStringLiteral("Deep Ocean"), AppTheme::Mode::Dark,
         {rgb(0.05, 0.15, 0.25), rgb(0.02, 0.08, 0.15), rgb(0.4, 0.75, 0.95), rgb(0.9, 0.95, 0.98), rgb(0.6, 0.7, 0.8), rgb(0.5, 0.6, 0.7), rgb(0.4, 0.75, 0.95),
          withOpacity(rgb(0.05, 0.15, 0.25), 0.3), clear(), withOpacity(rgb(0.4, 0.75, 0.95), 0.15), withOpacity(rgb(0.05, 0.15, 0.25), 0.4), withOpacity(rgb(0.05, 0.15, 0.25), 0.25), withOpacity(rgb(0.4, 0.75, 0.95), 0.3), withOpacity(rgb(0.4, 0.75, 0.95), 0.2),
          rgb(0.4, 0.75, 0.95), black(), rgb(0.4, 0.75, 0.95), black(), rgb(0.4, 0.75, 0.95), rgb(0.6, 0.7, 0.8),
          rgb(0.05, 0.15, 0.25), rgb(0.02, 0.08, 0.15), rgb(0.03, 0.06, 0.12), rgb(0.03, 0.06, 0.12)}),
        builtIn(QStringLiteral("Violet Night"), AppTheme::Mode::Dark,
         {rgb(0.2, 0.1, 0.3), rgb(0.1, 0.05, 0.15), rgb(0.75, 0.5, 0.95), rgb(0.95, 0.9, 0.98), rgb(0.7, 0.6, 0.75), rgb(0.6, 0.5, 0.65), rgb(0.75, 0.5, 0.95),
          withOpacity(rgb(0.2, 0.1, 0.3), 0.3), clear(), withOpacity(rgb(0.75, 0.5, 0.95), 0.15), withOpacity(rgb(0.2, 0.1, 0.3), 0.4), withOpacity(rgb(0.2, 0.1, 0.3), 0.25), withOpacity(rgb(0.75, 0.5, 0.95), 0.3), withOpacity(rgb(0.75, 0.5, 0.95), 0.2),
          rgb(0.75, 0.5, 0.95), white(), rgb(0.75, 0.5, 0.95), white(), rgb(0.75, 0.5, 0.95), rgb(0.7, 0.6, 0.75),
          rgb(0.2, 0.1, 0.3), rgb(0.1, 0.05, 0.15), rgb(0.1, 0.05, 0.1), rgb(0.1, 0.05, 0.1)}),
        builtIn(QStringLiteral("Amber Night"), AppTheme::Mode::Dark,
         {rgb(0.2, 0.15, 0.08), rgb(0.1, 0.08, 0.05), rgb(0.95, 0.7, 0.3), rgb(0.98, 0.93, 0.85), rgb(0.75, 0.65, 0.55), rgb(0.6, 0.55, 0.45), rgb(0.95, 0.7, 0.3),
          withOpacity(rgb(0.2, 0.15, 0.08), 0.3), clear(), withOpacity(rgb(0.95, 0.7, 0.3), 0.15), withOpacity(rgb(0.2, 0.15, 0.08), 0.4), withOpacity(rgb(0.2, 0.15, 0.08), 0.25), withOpacity(rgb(0.95, 0.7, 0.3), 0.3), withOpacity(rgb(0.95, 0.7, 0.3), 0.2),
          rgb(0.95, 0.7, 0.3), black(), rgb(0.95, 0.7, 0.3), black(), rgb(0.95, 0.7, 0.3), rgb(0.75, 0.65, 0.55),
          rgb(0.2, 0.15, 0.08), rgb(0.1, 0.08, 0.05), rgb(0.1, 0.07, 0.04), rgb(0.1, 0.07, 0.04)}),
        builtIn(QStringLiteral("Pure Black"), AppTheme::Mode::Dark,
         {rgb(0, 0, 0), rgb(0.05, 0.05, 0.05), rgb(0.9, 0.9, 0.9), rgb(0.98, 0.98, 0.98), rgb(0.75, 0.75, 0.75), rgb(0.6, 0.6, 0.6), rgb(0.9, 0.9, 0.9),
          rgb(0.08, 0.08, 0.08), clear(), withOpacity(rgb(0.9, 0.9, 0.9), 0.12), rgb(0.05, 0.05, 0.05), rgb(0.08, 0.08, 0.08), withOpacity(rgb(0.9, 0.9, 0.9), 0.25), withOpacity(rgb(0.9, 0.9, 0.9), 0.15),
          rgb(0.9, 0.9, 0.9), black(), rgb(0.9, 0.9, 0.9), black(), rgb(0.9, 0.9, 0.9), rgb(0.75, 0.75, 0.75),
          black(), black(), rgb(0.05, 0.05, 0.05), rgb(0.05, 0.05, 0.05)}),
        builtIn(QStringLiteral("Arctic"), AppTheme::Mode::Dark,
         {rgb(0.08, 0.2, 0.22), rgb(0.04, 0.1, 0.12), rgb(0.4, 0.9, 0.85), rgb(0.9, 0.98, 0.97), rgb(0.6, 0.75, 0.73), rgb(0.5, 0.6, 0.58), rgb(0.4, 0.9, 0.85),
          withOpacity(rgb(0.08, 0.2, 0.22), 0.3), clear(), withOpacity(rgb(0.4, 0.9, 0.85), 0.15), withOpacity(rgb(0.08, 0.2, 0.22), 0.4), withOpacity(rgb(0.08, 0.2, 0.22), 0.25), withOpacity(rgb(0.4, 0.9, 0.85), 0.3), withOpacity(rgb(0.4, 0.9, 0.85), 0.2),
          rgb(0.4, 0.9, 0.85), black(), rgb(0.4, 0.9, 0.85), black(), rgb(0.4, 0.9, 0.85), rgb(0.6, 0.75, 0.73),
          rgb(0.08, 0.2, 0.22), rgb(0.04, 0.1, 0.12), rgb(0.04, 0.08, 0.1), rgb(0.04, 0.08, 0.1)}),
        builtIn(QStringLiteral("Cyberpunk"), AppTheme::Mode::Dark,
         {rgb(0.1, 0.05, 0.2), rgb(0.05, 0.02, 0.1), rgb(1, 0, 0.5), rgb(0, 0.9, 1), rgb(0.9, 0.4, 0.8), rgb(0.6, 0.3, 0.7), rgb(1, 0, 0.5),
          withOpacity(rgb(0.15, 0.08, 0.25), 0.4), clear(), withOpacity(rgb(1, 0, 0.5), 0.15), withOpacity(rgb(0.08, 0.04, 0.15), 0.5), withOpacity(rgb(0.1, 0.05, 0.2), 0.3), withOpacity(rgb(0, 0.9, 1), 0.3), withOpacity(rgb(1, 0, 0.5), 0.2),
          rgb(1, 0, 0.5), white(), rgb(1, 0, 0.5), white(), rgb(0, 0.9, 1), rgb(1, 0, 0.5),
          rgb(0.1, 0.05, 0.2), rgb(0.05, 0.02, 0.1), rgb(0.08, 0.04, 0.15), rgb(0.08, 0.04, 0.15)}),
        builtIn(QStringLiteral("Dracula"), AppTheme::Mode::Dark,
         {rgb(0.16, 0.17, 0.21), rgb(0.11, 0.12, 0.15), rgb(0.74, 0.47, 0.85), rgb(0.97, 0.97, 0.95), rgb(0.38, 0.45, 0.64), rgb(0.54, 0.91, 0.99), rgb(0.74, 0.47, 0.85),
          withOpacity(rgb(0.27, 0.29, 0.35), 0.4), clear(), withOpacity(rgb(0.74, 0.47, 0.85), 0.15), withOpacity(rgb(0.13, 0.14, 0.17), 0.5), withOpacity(rgb(0.16, 0.17, 0.21), 0.3), withOpacity(rgb(0.74, 0.47, 0.85), 0.3), withOpacity(rgb(0.38, 0.45, 0.64), 0.3),
          rgb(0.74, 0.47, 0.85), white(), rgb(0.74, 0.47, 0.85), white(), rgb(1, 0.47, 0.65), rgb(0.54, 0.91, 0.99),
          rgb(0.16, 0.17, 0.21), rgb(0.11, 0.12, 0.15), rgb(0.14, 0.15, 0.19), rgb(0.14, 0.15, 0.19)}),
        builtIn(QStringLiteral("Monokai"), AppTheme::Mode::Dark,
         {rgb(0.15, 0.16, 0.13), rgb(0.11, 0.12, 0.1), rgb(0.65, 0.89, 0.18), rgb(0.97, 0.97, 0.95), rgb(0.46, 0.44, 0.37), rgb(0.4, 0.85, 0.94), rgb(0.65, 0.89, 0.18),
          withOpacity(rgb(0.23, 0.24, 0.21), 0.4), clear(), withOpacity(rgb(0.65, 0.89, 0.18), 0.15), withOpacity(rgb(0.11, 0.12, 0.1), 0.5), withOpacity(rgb(0.15, 0.16, 0.13), 0.3), withOpacity(rgb(0.65, 0.89, 0.18), 0.3), withOpacity(rgb(0.46, 0.44, 0.37), 0.3),
          rgb(0.65, 0.89, 0.18), black(), rgb(0.99, 0.15, 0.44), white(), rgb(0.99, 0.15, 0.44), rgb(0.99, 0.6, 0.03),
          rgb(0.15, 0.16, 0.13), rgb(0.11, 0.12, 0.1), rgb(0.13, 0.14, 0.11), rgb(0.13, 0.14, 0.11)}),
        builtIn(QStringLiteral("Slate"), AppTheme::Mode::Dark,
         {rgb(0.13, 0.15, 0.18), rgb(0.09, 0.11, 0.13), rgb(0.4, 0.6, 0.8), rgb(0.9, 0.93, 0.95), rgb(0.55, 0.6, 0.65), rgb(0.4, 0.45, 0.5), rgb(0.4, 0.6, 0.8),
          withOpacity(rgb(0.18, 0.21, 0.25), 0.4), clear(), withOpacity(rgb(0.4, 0.6, 0.8), 0.15), withOpacity(rgb(0.09, 0.11, 0.13), 0.5), withOpacity(rgb(0.13, 0.15, 0.18), 0.3), withOpacity(rgb(0.4, 0.6, 0.8), 0.3), rgb(0.25, 0.28, 0.32),
          rgb(0.4, 0.6, 0.8), white(), rgb(0.4, 0.6, 0.8), white(), rgb(0.4, 0.6, 0.8), rgb(0.55, 0.6, 0.65),
          rgb(0.13, 0.15, 0.18), rgb(0.09, 0.11, 0.13), rgb(0.11, 0.13, 0.15), rgb(0.11, 0.13, 0.15)}),
        builtIn(QStringLiteral("Coffee"), AppTheme::Mode::Dark,
         {rgb(0.2, 0.16, 0.14), rgb(0.12, 0.09, 0.08), rgb(0.8, 0.6, 0.4), rgb(0.95, 0.9, 0.85), rgb(0.7, 0.6, 0.55), rgb(0.55, 0.45, 0.4), rgb(0.8, 0.6, 0.4),
          withOpacity(rgb(0.25, 0.2, 0.18), 0.4), clear(), withOpacity(rgb(0.8, 0.6, 0.4), 0.15), withOpacity(rgb(0.12, 0.09, 0.08), 0.5), withOpacity(rgb(0.2, 0.16, 0.14), 0.3), withOpacity(rgb(0.8, 0.6, 0.4), 0.3), withOpacity(rgb(0.35, 0.25, 0.2), 0.4),
          rgb(0.8, 0.6, 0.4), rgb(0.2, 0.1, 0.05), rgb(0.8, 0.6, 0.4), rgb(0.2, 0.1, 0.05), rgb(0.8, 0.6, 0.4), rgb(0.7, 0.6, 0.55),
          rgb(0.2, 0.16, 0.14), rgb(0.12, 0.09, 0.08), rgb(0.15, 0.12, 0.1), rgb(0.15, 0.12, 0.1)})
    };
    // The returned reference stays valid for the whole run, so callers may keep it or take the
    // addresses of its entries.
    return themes;
}

const AppTheme &AppTheme::defaultTheme()
{
    // Copied once, after the list is built, so it carries Ocean's id and compares equal to
    // builtInThemes().first() under the defaulted operator==.
    static const AppTheme theme = builtInThemes().first();
    return theme;
}
