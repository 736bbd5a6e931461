import QtQuick
import Quavermill.Ui

// One album cell, 120 wide: the cover (or a placeholder), the title and the artist. A click
// hands the album and the cover it shows to the grid.
Item {
    id: cell
    required property int index
    required property var album
    required property string title
    required property string artist
    required property string coverImage
    property var theme
    property string letter

    signal tapped(var album, url cover)

    readonly property bool hasCover: picture.status === Image.Ready
    readonly property url coverSource: cover.source
    objectName: "albumCell_" + index
    width: 120
    height: column.height

    CoverImage {
        id: cover
        coverImagePath: cell.coverImage
        cached: true
        printsFailures: false
        cornerFraction: 8 / 120
        shownSize: Qt.size(120, 120)
    }

    Column {
        id: column
        width: parent.width
        spacing: 8

        // Every cover fills the square and is cropped to it, whatever its shape.
        Item {
            objectName: "coverRow"
            width: 120
            height: 120
            AlbumCoverPlaceholder {
                anchors.fill: parent
                visible: !cell.hasCover
                theme: cell.theme
                letter: cell.letter
            }
            Image {
                id: picture
                objectName: "coverPicture"
                anchors.fill: parent
                source: cover.source
                // Logical pixels: the provider gets them times the screen's pixel ratio.
                sourceSize.width: 120
                sourceSize.height: 120
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: false
                visible: cell.hasCover
            }
        }
        Text {
            objectName: "albumTitle"
            width: parent.width
            topPadding: 4
            text: cell.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: cell.theme.primaryTextColor
        }
        Text {
            objectName: "albumArtist"
            width: parent.width
            text: cell.artist
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: cell.theme.secondaryTextColor
        }
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: cell.tapped(cell.album, cell.coverSource)
    }
}
