import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// An alert in the app's own style: a rounded card in the theme's colours over the dimmed screen,
// with its title, its message, Cancel and the confirming button, drawn red when it destroys
// something. Escape, like Cancel, answers no (cancelled); the confirming button answers yes.
Popup {
    id: dialog

    required property var theme
    property string title
    property string message
    property string confirmTitle
    property string cancelTitle
    property bool destructive: false

    signal confirmed()
    signal cancelled()

    anchors.centerIn: parent
    width: 380
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onClosed: dialog.cancelled()

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    // The theme's colours are translucent: an opaque base keeps the screen behind from showing.
    background: Rectangle {
        color: Services.windowBackground(dialog.theme.isDark)
        radius: 12
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: dialog.theme.headerBackground
            border.color: dialog.theme.borderColor
        }
    }

    contentItem: Column {
        objectName: "confirmationCard"
        spacing: 12

        Text {
            objectName: "confirmationTitle"
            width: dialog.availableWidth
            text: dialog.title
            wrapMode: Text.Wrap
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: dialog.theme.primaryTextColor
        }
        Text {
            objectName: "confirmationMessage"
            width: dialog.availableWidth
            text: dialog.message
            wrapMode: Text.Wrap
            lineHeight: 1.15
            font.pixelSize: 13
            color: dialog.theme.secondaryTextColor
        }
        Item {
            width: 1
            height: 4
        }
        Row {
            anchors.right: parent.right
            spacing: 10

            DialogButton {
                objectName: "confirmationCancelButton"
                theme: dialog.theme
                text: dialog.cancelTitle
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "confirmationConfirmButton"
                theme: dialog.theme
                text: dialog.confirmTitle
                destructive: dialog.destructive
                onClicked: dialog.confirmed()
            }
        }
    }
}
