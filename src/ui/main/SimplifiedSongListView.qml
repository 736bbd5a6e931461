import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// An album's compact track list, coverHeight high: number, title and duration per row.
ListView {
    id: list
    property SongListModel songs
    property var album
    property var theme
    property real coverHeight: 280
    readonly property alias tracks: tracks

    height: coverHeight
    clip: true
    spacing: 0
    boundsBehavior: Flickable.StopAtBounds
    model: SongRowsModel {
        id: tracks
        songs: AlbumTracksModel {
            sourceModel: list.songs
            album: list.album
            localization: Services.localization
        }
        player: Services.player
    }
    delegate: SimplifiedSongRow {
        width: list.width
        theme: list.theme
        rows: list.tracks
    }
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
}
