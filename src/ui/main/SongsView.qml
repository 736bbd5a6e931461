import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// A list of songs, one row each, built lazily as rows scroll into view.
ListView {
    id: list
    property alias songs: rows.songs
    property var theme
    readonly property alias rowsModel: rows

    clip: true
    spacing: 0
    boundsBehavior: Flickable.StopAtBounds
    model: SongRowsModel {
        id: rows
        player: Services.player
    }
    delegate: SongDetailRowView {
        width: list.width
        theme: list.theme
        rows: list.rowsModel
    }
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
}
