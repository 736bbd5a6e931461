import QtQuick
import QtQuick.Layouts
import Quavermill.Ui

// The library's figures: songs, albums and, once a scan has ended, how long ago that was.
// The tiles share the row's width equally.
RowLayout {
    id: row

    required property SettingsViewModel model
    required property var theme

    spacing: 12

    StatCard {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        theme: row.theme
        icon: "music.note"
        label: row.model.totalSongsLabel
        value: row.model.songCountText
    }
    StatCard {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        theme: row.theme
        icon: "square.stack"
        label: row.model.totalAlbumsLabel
        value: row.model.albumCountText
    }
    StatCard {
        objectName: "lastScanCard"
        visible: row.model.hasLastScan
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        theme: row.theme
        icon: "clock"
        label: row.model.lastScanLabel
        value: row.model.lastScanText
    }
}
