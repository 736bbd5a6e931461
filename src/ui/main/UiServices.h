#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "AppSettingsManager.h"
#include "FavoriteSongsManager.h"
#include "LaunchTexts.h"
#include "LocalizationManager.h"
#include "MusicPlayerManager.h"
#include "PlaylistStateManager.h"
#include "ThemeManager.h"

class DataManager;
class PlaybackLogger;
class QJSEngine;
class QQmlEngine;
class StatisticsDatabase;
class StatisticsManager;

// The long-lived objects the views work with, handed to one QML engine: the app passes its own,
// tests pass stores built on a temporary folder. QML reaches them as the singleton `Services`.
class UiServices : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Services)
    QML_SINGLETON
    Q_PROPERTY(LocalizationManager *localization MEMBER localization CONSTANT)
    Q_PROPERTY(ThemeManager *themeManager MEMBER themeManager CONSTANT)
    Q_PROPERTY(MusicPlayerManager *player MEMBER player CONSTANT)
    Q_PROPERTY(FavoriteSongsManager *favorites MEMBER favorites CONSTANT)
    Q_PROPERTY(LaunchTexts *launchTexts MEMBER launchTexts CONSTANT)
    Q_PROPERTY(DataManager *dataManager MEMBER dataManager CONSTANT)
    Q_MOC_INCLUDE("DataManager.h")

public:
    // No default constructor, so QML takes the engine's services through create().
    explicit UiServices(QObject *parent);

    LocalizationManager *localization = nullptr;
    ThemeManager *themeManager = nullptr;
    MusicPlayerManager *player = nullptr;
    FavoriteSongsManager *favorites = nullptr;
    AppSettingsManager *settings = nullptr;
    PlaylistStateManager *playlistState = nullptr;
    LaunchTexts *launchTexts = nullptr;
    StatisticsDatabase *statisticsDatabase = nullptr;
    // The statistics the statistics screen shows; none means the program's shared instance.
    StatisticsManager *statistics = nullptr;
    PlaybackLogger *logger = nullptr;
    // The one library manager; the views show it and never own it.
    DataManager *dataManager = nullptr;

    // Makes the services the singleton of this engine and adds the icon and cover image providers.
    // Call before loading any view; the services must outlive the engine's views.
    static void install(QQmlEngine &engine, UiServices *services);
    static UiServices *forEngine(QQmlEngine *engine);
    static UiServices *create(QQmlEngine *engine, QJSEngine *);

    // The window's own colour under the theme's translucent background, by colour scheme.
    Q_INVOKABLE static QColor windowBackground(bool dark);
};
