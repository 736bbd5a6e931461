import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The toolbar's theme menu: the nineteen themes, the current one checked.
ToolbarLabel {
    id: button
    property var theme
    property MainViewController controller

    text: controller.themeMenuTitle
    color: theme.primaryTextColor
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "themeMenu"
        y: button.height
        Instantiator {
            model: button.controller.themeItems
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
            delegate: MenuItem {
                id: item
                required property int index
                required property var modelData
                objectName: "themeItem_" + index
                text: modelData.title
                onTriggered: button.controller.chooseTheme(index)
                contentItem: Row {
                    spacing: 6
                    Text {
                        text: item.modelData.title
                        font.pixelSize: 13
                        color: button.theme.primaryTextColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    SystemImage {
                        visible: item.modelData.checked
                        name: "checkmark"
                        color: button.theme.primaryTextColor
                        pointSize: 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    color: item.highlighted ? button.theme.listRowHoverBackground : "transparent"
                }
            }
        }
        background: Rectangle {
            implicitWidth: 200
            color: button.theme.cardBackground
            border.color: button.theme.borderColor
            radius: 6
        }
    }
}
