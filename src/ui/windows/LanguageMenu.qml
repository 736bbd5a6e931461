import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The interface-language menu: the current language on a card, opening the list of languages
// with a check mark beside the one in use.
AbstractButton {
    id: button

    required property SettingsViewModel model
    required property var theme

    objectName: "languageMenuButton"
    implicitHeight: label.implicitHeight + 32
    onClicked: menu.open()

    background: Rectangle {
        radius: 8
        color: button.theme.cardBackground
    }

    contentItem: Item {
        id: label
        implicitHeight: Math.max(globe.height, nameText.implicitHeight)

        SystemImage {
            id: globe
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "globe"
            color: button.theme.iconPrimary
        }
        Text {
            id: nameText
            objectName: "currentLanguageName"
            anchors.left: globe.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: button.model.currentLanguageName
            font.pixelSize: 13
            color: button.theme.primaryTextColor
        }
        SystemImage {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.up.chevron.down"
            color: button.theme.secondaryTextColor
            pointSize: 12
        }
    }

    Menu {
        id: menu
        objectName: "languageMenu"
        y: button.height

        Repeater {
            model: button.model.languages

            MenuItem {
                id: item
                required property string languageCode
                required property string languageName
                required property bool inUse
                objectName: "language_" + languageCode
                text: languageName
                onTriggered: button.model.selectLanguage(languageCode)

                contentItem: Row {
                    spacing: 8
                    leftPadding: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.languageName
                        font.pixelSize: 13
                        color: item.palette.windowText
                    }
                    SystemImage {
                        objectName: "checkmark"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: item.inUse
                        name: "checkmark"
                        color: item.palette.windowText
                    }
                }
            }
        }
    }
}
