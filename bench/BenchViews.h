#pragma once

#include "BenchPlayer.h"
#include "LaunchTexts.h"
#include "LocalizationManager.h"
#include "ThemeManager.h"
#include "UiServices.h"

#include <QStringList>

#include <utility>

// The controller of BenchPlayer and the services a QML engine needs to show the app's views, in
// English; UiServices::install(engine, &services) hands them to the engine.
template <typename AudioOutput>
struct BenchViews : BenchPlayer<AudioOutput>
{
    template <typename... Arguments>
    explicit BenchViews(Arguments &&...arguments)
        : BenchPlayer<AudioOutput>(std::forward<Arguments>(arguments)...)
    {
        services.localization = &localization;
        services.themeManager = &themeManager;
        services.player = &this->player;
        services.settings = &this->settings;
        services.playlistState = &this->playlistState;
        services.launchTexts = &launchTexts;
        services.statisticsDatabase = &this->database;
        services.statistics = &this->statistics;
        services.logger = &this->logger;
    }

    ThemeManager themeManager{this->settings};
    LocalizationManager localization{QStringList{QStringLiteral("en")}};
    LaunchTexts launchTexts{QStringLiteral("en")};
    UiServices services{nullptr};
};
