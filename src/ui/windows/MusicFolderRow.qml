import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The music folder on a card: its path (or the no-folder text) and the button that opens the
// folder chooser.
Rectangle {
    id: row

    required property SettingsViewModel model
    required property var theme
    signal selectFolderClicked()

    implicitHeight: Math.max(pathText.implicitHeight, selectButton.implicitHeight) + 32
    radius: 8
    color: theme.cardBackground

    SystemImage {
        id: folderIcon
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "folder"
        color: row.theme.iconPrimary
    }
    Text {
        id: pathText
        objectName: "folderText"
        anchors.left: folderIcon.right
        anchors.leftMargin: 8
        anchors.right: selectButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.model.folderText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: 13
        color: row.model.hasFolder ? row.theme.primaryTextColor : row.theme.secondaryTextColor
    }
    Button {
        id: selectButton
        objectName: "selectFolderButton"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.model.selectFolderTitle
        enabled: row.model.selectFolderEnabled
        onClicked: row.selectFolderClicked()
    }
}
