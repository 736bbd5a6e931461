/*
 * Hands a day's ranked songs to QML as a variant list.
 */
#include "ScreenRecords.h"

QVariantList DailyRecord::topSongsList() const { return toVariantList(topSongs); }
