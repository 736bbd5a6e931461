/*
 * Each empty gadget struct registers one existing type with QML through QML_FOREIGN, so the type's
 * own header carries no QML macros. The object types get a QML name and QML_UNCREATABLE, so QML
 * can type properties and parameters with them but creating one fails with the struct's message;
 * Song, Album and AppTheme become value types under lower-case names.
 */
#pragma once

#include <QtQml/qqml.h>

#include "AppTheme.h"
#include "CalendarDaysModel.h"
#include "DailyRecordsModel.h"
#include "DataManager.h"
#include "FavoriteSongsManager.h"
#include "LibraryListModels.h"
#include "LocalizationManager.h"
#include "MusicPlayerManager.h"
#include "PlayQueue.h"
#include "Song.h"
#include "SongRankingModel.h"
#include "StatisticsViewModel.h"
#include "ThemeManager.h"

// The types of the stores, library, playback and statistics targets that the views use, made
// known to QML here so that the views' properties can be typed and qmllint can check them.
// None of them is made in QML: the app and the controllers hand them out.

struct ForeignDataManager
{
    // Q_GADGET gives the struct the meta-object that the registration macros attach to; the struct
    // itself is never instantiated.
    Q_GADGET
    QML_FOREIGN(DataManager)
    QML_NAMED_ELEMENT(DataManager)
    QML_UNCREATABLE("The library manager is one of the app's services.")
};

struct ForeignMusicPlayerManager
{
    Q_GADGET
    QML_FOREIGN(MusicPlayerManager)
    QML_NAMED_ELEMENT(MusicPlayerManager)
    QML_UNCREATABLE("The player is one of the app's services.")
};

struct ForeignLocalizationManager
{
    Q_GADGET
    QML_FOREIGN(LocalizationManager)
    QML_NAMED_ELEMENT(LocalizationManager)
    QML_UNCREATABLE("The localization is one of the app's services.")
};

struct ForeignThemeManager
{
    Q_GADGET
    QML_FOREIGN(ThemeManager)
    QML_NAMED_ELEMENT(ThemeManager)
    QML_UNCREATABLE("The theme manager is one of the app's services.")
};

struct ForeignFavoriteSongsManager
{
    Q_GADGET
    QML_FOREIGN(FavoriteSongsManager)
    QML_NAMED_ELEMENT(FavoriteSongsManager)
    QML_UNCREATABLE("The favourites are one of the app's services.")
};

// The list models keep their C++ names in QML, so a view can type the model it is handed; the
// message is what QML reports if a view tries to create one.
struct ForeignSongListModel
{
    Q_GADGET
    QML_FOREIGN(SongListModel)
    QML_NAMED_ELEMENT(SongListModel)
    QML_UNCREATABLE("The library's song list belongs to the library manager.")
};

struct ForeignAlbumListModel
{
    Q_GADGET
    QML_FOREIGN(AlbumListModel)
    QML_NAMED_ELEMENT(AlbumListModel)
    QML_UNCREATABLE("The library's album list belongs to the library manager.")
};

struct ForeignPlayQueue
{
    Q_GADGET
    QML_FOREIGN(PlayQueue)
    QML_NAMED_ELEMENT(PlayQueue)
    QML_UNCREATABLE("The play queue belongs to the player.")
};

struct ForeignStatisticsViewModel
{
    Q_GADGET
    QML_FOREIGN(StatisticsViewModel)
    QML_NAMED_ELEMENT(StatisticsViewModel)
    QML_UNCREATABLE("The statistics view model belongs to the statistics screen's controller.")
};

struct ForeignSongRankingModel
{
    Q_GADGET
    QML_FOREIGN(SongRankingModel)
    QML_NAMED_ELEMENT(SongRankingModel)
    QML_UNCREATABLE("The ranking belongs to the statistics screen's controller.")
};

struct ForeignDailyRecordsModel
{
    Q_GADGET
    QML_FOREIGN(DailyRecordsModel)
    QML_NAMED_ELEMENT(DailyRecordsModel)
    QML_UNCREATABLE("The daily records belong to the statistics screen's controller.")
};

struct ForeignCalendarDaysModel
{
    Q_GADGET
    QML_FOREIGN(CalendarDaysModel)
    QML_NAMED_ELEMENT(CalendarDaysModel)
    QML_UNCREATABLE("The calendar belongs to the statistics screen's controller.")
};

// QML value type names must start with a lower-case letter; QML holds such values by copy, so a
// change made in QML touches only its copy.
struct ForeignSong
{
    Q_GADGET
    QML_FOREIGN(Song)
    QML_VALUE_TYPE(song)
};

struct ForeignAlbum
{
    Q_GADGET
    QML_FOREIGN(Album)
    QML_VALUE_TYPE(album)
};

struct ForeignAppTheme
{
    Q_GADGET
    QML_FOREIGN(AppTheme)
    QML_VALUE_TYPE(appTheme)
};

