import QtQuick

// A titled card of the song-information view: the title, and under it the rows on a rounded card.
Column {
    id: section

    required property string title
    required property var theme
    default property alias rows: body.data

    spacing: 12

    Text {
        objectName: "sectionTitle"
        text: section.title
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: section.theme.primaryTextColor
    }

    Rectangle {
        width: section.width
        height: body.height + 2 * 12
        radius: 8
        color: section.theme.cardBackground

        Column {
            id: body
            x: 12
            y: 12
            width: parent.width - 2 * 12
            spacing: 8
        }
    }
}
