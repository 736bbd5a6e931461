import QtQuick
import QtQuick.Layouts
import Quavermill.Ui

// One ranked song: its place, cover, title and artist, and at the right edge its completions and
// listening time. The row lights up under the pointer.
Item {
    id: row
    required property int rank
    required property string songTitle
    required property string artistName
    required property string coverImageName
    required property string playCountText
    required property string playCountSuffix
    required property string durationText
    required property bool hasMedal
    required property color medalColor
    property var theme
    readonly property bool isHovered: hover.hovered
    implicitHeight: content.implicitHeight + 24

    HoverHandler { id: hover }

    Rectangle {
        objectName: "rankingRowBackground"
        anchors.fill: parent
        radius: 16
        color: row.isHovered ? ThemeTint.of(row.theme.accentColor, 0.08)
                             : row.hasMedal ? ThemeTint.of(row.theme.accentColor, 0.03) : "transparent"
        border.width: 1
        border.color: row.isHovered ? ThemeTint.of(row.theme.accentColor, 0.3) : "transparent"
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    RowLayout {
        id: content
        anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 12; bottomMargin: 12 }
        spacing: 16

        RankBadge {
            Layout.preferredWidth: 40
            Layout.alignment: Qt.AlignVCenter
            rank: row.rank
            hasMedal: row.hasMedal
            medalColor: row.medalColor
            theme: row.theme
        }
        Item {
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            SoftShadow {
                blurRadius: 2
                cornerRadius: 10
                offsetY: 1
                color: Qt.rgba(0, 0, 0, 0.1)
            }
            AlbumCoverImage {
                anchors.fill: parent
                radius: 10
                coverName: row.coverImageName
                theme: row.theme
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "rankingTitle"
                width: parent.width
                text: row.songTitle
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: row.theme.primaryTextColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "rankingArtist"
                width: parent.width
                text: row.artistName
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeTint.of(row.theme.primaryTextColor, 0.7)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Row {
            spacing: 20
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "rankingPlayCount"
                    anchors.right: parent.right
                    text: row.playCountText
                    font.pixelSize: 16
                    font.bold: true
                    color: row.theme.accentColor
                }
                Text {
                    objectName: "rankingPlayCountSuffix"
                    anchors.right: parent.right
                    text: row.playCountSuffix
                    font.pixelSize: 10
                    color: ThemeTint.of(row.theme.primaryTextColor, 0.5)
                }
            }
            Text {
                objectName: "rankingDuration"
                anchors.verticalCenter: parent.verticalCenter
                width: 50
                horizontalAlignment: Text.AlignRight
                text: row.durationText
                font.pixelSize: 12
                font.family: "monospace"
                color: ThemeTint.of(row.theme.primaryTextColor, 0.4)
            }
        }
    }
}
