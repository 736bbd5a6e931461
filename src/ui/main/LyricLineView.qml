import QtQuick

// One lyric line at the leading edge of its row: large, bold and in the accent colour while it is
// the current line, otherwise in the body style.
Item {
    id: row
    property var theme
    required property string text
    property bool isCurrentLine

    implicitHeight: label.implicitHeight + 8

    Text {
        id: label
        objectName: "lyricLineText"
        y: 4
        width: Math.min(implicitWidth, row.width)
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: row.isCurrentLine ? 17 : 13
        font.bold: row.isCurrentLine
        color: row.isCurrentLine ? row.theme.accentColor : row.theme.secondaryTextColor
        Behavior on font.pixelSize { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
}
