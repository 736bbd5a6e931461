import QtQuick
import Quavermill.Ui

// One album over the whole albums tab: cover, titles and song count beside the track list, a
// breathing close handle at the bottom, all on the blurred-cover backdrop. The album shown is the
// library's as it now is: a rescan changes header and list together, and closes the overlay when
// the album is gone.
Item {
    id: root
    property var album
    // The cover the grid's cell had loaded (an image://covers URL), or empty.
    property url preloadedCover
    // The library's song model, which the track list filters.
    property SongListModel songs
    // The library's albums, which the shown album follows through rescans.
    property AlbumListModel albums: Services.dataManager ? Services.dataManager.albums : null
    property var theme

    signal closeRequested()

    readonly property alias detail: detail

    AlbumDetailState {
        id: detail
        album: root.album
        preloadedCover: root.preloadedCover
        localization: Services.localization
        albums: root.albums
        // Gone from the library after a rescan: there is nothing left to show.
        onAlbumGone: root.closeRequested()
    }

    PanelBackdrop {
        objectName: "albumBackdrop"
        anchors.fill: parent
        theme: root.theme
        blurredCoverSource: detail.blurredCoverSource
        onDoubleClicked: root.closeRequested()
    }

    // The main row: the album column and the track list, tops aligned, centred as one block.
    Row {
        id: mainRow
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        spacing: 60
        leftPadding: 60
        rightPadding: 60

        // Content takes its own clicks, so only the bare backdrop closes on a double click.
        MouseArea {
            width: albumColumn.width
            height: albumColumn.height
            acceptedButtons: Qt.AllButtons

            Column {
                id: albumColumn
                width: 280
                spacing: 20

                Item {
                    objectName: "detailCover"
                    width: 280
                    height: 280

                    AlbumCoverPlaceholder {
                        anchors.fill: parent
                        opacity: detail.hasCover ? 0 : 1
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
                        theme: root.theme
                        letter: detail.placeholderLetter
                        radius: 12
                        iconSize: 80
                        letterSize: 60
                        spacing: 20
                    }
                    // The picture's own shape, whatever its proportions, casts the shadow.
                    Item {
                        objectName: "detailCoverShadow"
                        anchors.centerIn: picture
                        width: picture.paintedWidth
                        height: picture.paintedHeight
                        visible: picture.status === Image.Ready
                        opacity: picture.opacity
                        SoftShadow {
                            blurRadius: 8
                            cornerRadius: 12
                            color: Qt.rgba(0, 0, 0, 0.33)
                        }
                    }
                    Image {
                        id: picture
                        objectName: "detailCoverPicture"
                        anchors.fill: parent
                        source: detail.fittedCoverSource
                        sourceSize.width: 280
                        sourceSize.height: 280
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        cache: false
                        opacity: status === Image.Ready ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
                    }
                }

                Column {
                    width: 280
                    spacing: 8
                    Text {
                        objectName: "detailTitle"
                        width: Math.min(implicitWidth, parent.width)
                        text: detail.title
                        wrapMode: Text.Wrap
                        font.pixelSize: 17
                        font.bold: true
                        color: root.theme.primaryTextColor
                    }
                    Text {
                        objectName: "detailArtist"
                        width: Math.min(implicitWidth, parent.width)
                        text: detail.artist
                        wrapMode: Text.Wrap
                        font.pixelSize: 15
                        color: root.theme.secondaryTextColor
                    }
                    Text {
                        objectName: "detailSongCount"
                        text: detail.songCountText
                        font.pixelSize: 11
                        color: root.theme.secondaryTextColor
                    }
                }
            }
        }

        SimplifiedSongListView {
            objectName: "trackList"
            width: Math.max(400, Math.min(600, root.width - 60 - 280 - 60 - 60))
            coverHeight: 280
            songs: root.songs
            // The header's album as it now is, so that the list and the count always agree.
            album: detail.album
            theme: root.theme
        }
    }

    PanelCloseHandle {
        objectName: "closeHandle"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 10 }
        theme: root.theme
        onClicked: root.closeRequested()
    }
}
