import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The full-width library refresh button: its label follows the scan (refresh, percentage,
// completed count); pressing it forces a rescan of the music folder.
AbstractButton {
    id: button

    required property SettingsViewModel model
    required property var theme

    objectName: "refreshButton"
    implicitHeight: 36
    enabled: model.refreshEnabled
    hoverEnabled: true
    opacity: enabled ? 1.0 : 0.45
    onClicked: model.refreshLibrary()

    background: Rectangle {
        radius: 8
        color: button.theme.buttonBackground
    }

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: button.model.refreshState === SettingsViewModel.RefreshCompleted ? 6 : 8

            SystemImage {
                objectName: "refreshIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: name.length > 0
                opacity: button.model.refreshState === SettingsViewModel.RefreshCompleted ? 0.9 : 1.0
                name: button.model.refreshIcon
                color: button.theme.buttonForeground
                pointSize: 14
            }
            Text {
                objectName: "refreshLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: button.model.refreshText
                font.pixelSize: 14
                color: button.theme.buttonForeground
            }
        }
    }
}
