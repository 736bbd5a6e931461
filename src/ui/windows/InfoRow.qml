import QtQuick

// One line of a song-information card: the label in a 100-point column, the value beside it,
// selectable. Only a path wraps; every other value stays on one line, cut short.
Row {
    id: row

    required property string label
    required property string value
    property bool isPath: false
    required property var theme

    width: parent ? parent.width : 0
    spacing: 8

    Text {
        width: 100
        text: row.label
        font.pixelSize: 13
        color: row.theme.secondaryTextColor
        elide: Text.ElideRight
    }

    TextEdit {
        objectName: "value"
        width: row.width - 100 - row.spacing
        text: row.value
        readOnly: true
        selectByMouse: true
        font.pixelSize: 13
        font.weight: Font.Medium
        color: row.theme.primaryTextColor
        selectionColor: row.theme.accentColor
        wrapMode: row.isPath ? TextEdit.WrapAnywhere : TextEdit.NoWrap
        clip: !row.isPath
    }
}
