import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quavermill.Ui

// One contact link of the About window: icon, name and value; hovering shows an arrow, fills the
// row and strengthens its outline.
AbstractButton {
    id: row

    required property int index
    required property string name
    required property string displayValue
    required property string iconName
    required property var theme
    signal activated()

    readonly property bool isHovered: hovered
    hoverEnabled: true
    implicitHeight: 44
    onClicked: row.activated()

    background: Rectangle {
        radius: 8
        color: row.isHovered ? row.theme.listRowHoverBackground : "transparent"
        border.width: 1
        border.color: Qt.rgba(row.theme.borderColor.r, row.theme.borderColor.g, row.theme.borderColor.b, row.isHovered ? 0.5 : 0.1)
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    contentItem: RowLayout {
        id: content
        spacing: 12
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12

        Rectangle {
            implicitWidth: 32
            implicitHeight: 32
            radius: 16
            color: Qt.rgba(row.theme.accentColor.r, row.theme.accentColor.g, row.theme.accentColor.b, 0.1)
            SystemImage {
                anchors.centerIn: parent
                name: row.iconName
                color: row.theme.accentColor
                pointSize: 14
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: row.name
                font.pixelSize: 12
                font.weight: Font.Medium
                color: row.theme.secondaryTextColor
            }
            Text {
                text: row.displayValue
                font.pixelSize: 13
                color: row.theme.primaryTextColor
            }
        }
        SystemImage {
            objectName: "hoverArrow"
            name: "arrow.up.right"
            color: row.theme.secondaryTextColor
            pointSize: 11
            opacity: row.isHovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
    }
}
