import QtQuick

// One line of a song-information card: the label in a 100-point column, the value beside it,
// selectable. Only a path wraps; every other value stays on one line, cut short with "…".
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

    // The value, selectable. Only a path wraps; any other value that does not fit is cut short with
    // "…" while it is not being selected, and shows whole (scrolled to the selection) while it is.
    Item {
        width: row.width - 100 - row.spacing
        height: value.height

        TextEdit {
            id: value
            objectName: "value"
            readonly property bool selecting: activeFocus || selectedText.length > 0
            width: parent.width
            text: row.value
            readOnly: true
            selectByMouse: true
            font.pixelSize: 13
            font.weight: Font.Medium
            color: row.theme.primaryTextColor
            selectionColor: row.theme.accentColor
            wrapMode: row.isPath ? TextEdit.WrapAnywhere : TextEdit.NoWrap
            clip: !row.isPath
            opacity: row.isPath || selecting ? 1 : 0
        }
        Text {
            objectName: "elidedValue"
            width: parent.width
            visible: value.opacity === 0
            text: row.value
            elide: Text.ElideRight
            maximumLineCount: 1
            font: value.font
            color: value.color
        }
    }
}
