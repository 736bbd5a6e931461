#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <array>

// One colour theme of the interface: a name (the text under which the choice is saved), a light
// or dark appearance and 24 colours. The nineteen built-in themes are the only ones; their ids are
// made afresh at each launch, so only names may be stored.
struct AppTheme
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(Mode mode MEMBER mode CONSTANT)
    Q_PROPERTY(bool isDark READ isDark CONSTANT)
    Q_PROPERTY(QString localizationKey READ localizationKey CONSTANT)
    Q_PROPERTY(QColor primaryColor MEMBER primaryColor CONSTANT)
    Q_PROPERTY(QColor secondaryColor MEMBER secondaryColor CONSTANT)
    Q_PROPERTY(QColor accentColor MEMBER accentColor CONSTANT)
    Q_PROPERTY(QColor primaryTextColor MEMBER primaryTextColor CONSTANT)
    Q_PROPERTY(QColor secondaryTextColor MEMBER secondaryTextColor CONSTANT)
    Q_PROPERTY(QColor tertiaryTextColor MEMBER tertiaryTextColor CONSTANT)
    Q_PROPERTY(QColor accentTextColor MEMBER accentTextColor CONSTANT)
    Q_PROPERTY(QColor cardBackground MEMBER cardBackground CONSTANT)
    Q_PROPERTY(QColor listRowBackground MEMBER listRowBackground CONSTANT)
    Q_PROPERTY(QColor listRowHoverBackground MEMBER listRowHoverBackground CONSTANT)
    Q_PROPERTY(QColor sidebarBackground MEMBER sidebarBackground CONSTANT)
    Q_PROPERTY(QColor headerBackground MEMBER headerBackground CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)
    Q_PROPERTY(QColor dividerColor MEMBER dividerColor CONSTANT)
    Q_PROPERTY(QColor buttonBackground MEMBER buttonBackground CONSTANT)
    Q_PROPERTY(QColor buttonForeground MEMBER buttonForeground CONSTANT)
    Q_PROPERTY(QColor selectedItemBackground MEMBER selectedItemBackground CONSTANT)
    Q_PROPERTY(QColor selectedItemForeground MEMBER selectedItemForeground CONSTANT)
    Q_PROPERTY(QColor iconPrimary MEMBER iconPrimary CONSTANT)
    Q_PROPERTY(QColor iconSecondary MEMBER iconSecondary CONSTANT)
    Q_PROPERTY(QColor mainBackgroundStart MEMBER mainBackgroundStart CONSTANT)
    Q_PROPERTY(QColor mainBackgroundEnd MEMBER mainBackgroundEnd CONSTANT)
    Q_PROPERTY(QColor footerBackgroundStart MEMBER footerBackgroundStart CONSTANT)
    Q_PROPERTY(QColor footerBackgroundEnd MEMBER footerBackgroundEnd CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
    Q_PROPERTY(QColor menuBarTextColor READ menuBarTextColor CONSTANT)
    Q_PROPERTY(QColor menuBarHighlight READ menuBarHighlight CONSTANT)
    Q_PROPERTY(QColor menuBarHighlightedTextColor READ menuBarHighlightedTextColor CONSTANT)

public:
    enum class Mode { Light, Dark };
    Q_ENUM(Mode)

    static constexpr int colorCount = 24;

    QUuid id;
    QString name;
    Mode mode = Mode::Light;
    QColor primaryColor;
    QColor secondaryColor;
    QColor accentColor;
    QColor primaryTextColor;
    QColor secondaryTextColor;
    QColor tertiaryTextColor;
    QColor accentTextColor;
    QColor cardBackground;
    QColor listRowBackground;
    QColor listRowHoverBackground;
    QColor sidebarBackground;
    QColor headerBackground;
    QColor borderColor;
    QColor dividerColor;
    QColor buttonBackground;
    QColor buttonForeground;
    QColor selectedItemBackground;
    QColor selectedItemForeground;
    QColor iconPrimary;
    QColor iconSecondary;
    QColor mainBackgroundStart;
    QColor mainBackgroundEnd;
    QColor footerBackgroundStart;
    QColor footerBackgroundEnd;

    bool isDark() const { return mode == Mode::Dark; }

    // The window's own opaque colour under the theme's translucent backgrounds, by appearance; the
    // menu bar shows it.
    static QColor windowBackground(Mode mode);
    QColor windowBackground() const { return windowBackground(mode); }
    // The menu bar's titles on the window's colour, and an open menu's title on its accent-tinted
    // mark: the primary text colour where it reads there (WCAG 4.5:1), black or white where not.
    QColor menuBarTextColor() const;
    QColor menuBarHighlight() const;
    QColor menuBarHighlightedTextColor() const;
    // The string-table key of the theme's label: "theme_" and the name in lower case ("theme_deep ocean").
    QString localizationKey() const;

    // The nineteen themes in menu order, built once per run.
    static const QList<AppTheme> &builtInThemes();
    // The theme in use before a saved choice applies: a copy of the first entry ("Ocean").
    static const AppTheme &defaultTheme();

    // Identity first, then name, mode and every colour.
    friend bool operator==(const AppTheme &, const AppTheme &) = default;
};

Q_DECLARE_METATYPE(AppTheme)
