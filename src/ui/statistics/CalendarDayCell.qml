import QtQuick
import Quavermill.Ui

// One day of the month calendar: a rounded square with the day's number over the cover of its
// top song (days of the month shown only), an accent tint and border for today, and a thin
// accent border under the pointer.
Item {
    id: cell
    required property string dayNumber
    required property bool isToday
    required property bool showsCover
    required property string coverImageName
    required property string numberTone
    required property string backdrop
    property var theme
    readonly property bool isHovered: hover.hovered

    HoverHandler { id: hover }

    // The shadow under a cover.
    SoftShadow {
        blurRadius: 2
        cornerRadius: 12
        offsetY: 1
        color: cell.showsCover ? Qt.rgba(0, 0, 0, 0.1) : "transparent"
    }
    Loader {
        anchors.fill: parent
        active: cell.showsCover
        sourceComponent: AlbumCoverImage {
            radius: 12
            coverName: cell.coverImageName
            theme: cell.theme
        }
    }
    Rectangle {
        objectName: "dayBackdrop"
        anchors.fill: parent
        radius: 12
        color: cell.backdrop === "cover" ? Qt.rgba(0, 0, 0, 0.3)
             : cell.backdrop === "today" ? ThemeTint.of(cell.theme.accentColor, 0.1) : "transparent"
    }
    Text {
        visible: cell.showsCover
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 1
        text: cell.dayNumber
        font: number.font
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    Text {
        id: number
        objectName: "dayNumber"
        anchors.centerIn: parent
        text: cell.dayNumber
        font.pixelSize: 14
        font.weight: cell.isToday ? Font.Bold : Font.Medium
        color: cell.numberTone === "faint" ? ThemeTint.of(cell.theme.primaryTextColor, 0.2)
             : cell.numberTone === "accent" ? cell.theme.accentColor
             : cell.numberTone === "onCover" ? "white" : cell.theme.primaryTextColor
    }
    Rectangle {
        objectName: "dayBorder"
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: cell.isToday ? 2 : 1
        border.color: cell.isToday ? ThemeTint.of(cell.theme.accentColor, 0.5)
                    : cell.isHovered ? ThemeTint.of(cell.theme.accentColor, 0.3) : "transparent"
    }
}
