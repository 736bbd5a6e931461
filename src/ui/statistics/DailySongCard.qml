import QtQuick
import Quavermill.Ui

// One song of a day: its 100-point square cover and its title on at most two lines under it.
Column {
    id: card
    required property string songTitle
    required property string coverImageName
    property var theme
    width: 100
    spacing: 8

    AlbumCoverThumbnail {
        width: 100
        height: 100
        radius: 8
        coverName: card.coverImageName
        theme: card.theme
    }
    Text {
        objectName: "songCardTitle"
        width: 100
        text: card.songTitle
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.Medium
        color: card.theme.primaryTextColor
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
