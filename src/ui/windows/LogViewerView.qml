import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quavermill.Ui

// The playback-log viewer, 900 x 700 unless its sheet is smaller: the log as selectable monospaced
// text that scrolls to its end whenever it changes, with automatic refresh, refresh, clear, export
// and close.
Item {
    id: root

    required property var theme
    readonly property alias model: viewer

    signal dismissRequested()

    implicitWidth: 900
    implicitHeight: 700

    LogViewerModel {
        id: viewer
        objectName: "logViewerModel"
        services: Services
    }

    Component.onCompleted: viewer.shown()
    Component.onDestruction: viewer.hidden()

    Rectangle {
        anchors.fill: parent
        color: root.theme.cardBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8

            Text {
                text: viewer.titleText
                font.pixelSize: 13
                font.bold: true
                color: root.theme.primaryTextColor
            }
            Item { Layout.fillWidth: true }
            Switch {
                objectName: "autoRefreshToggle"
                text: viewer.autoRefreshText
                checked: viewer.autoRefresh
                onToggled: viewer.autoRefresh = checked
                palette.windowText: root.theme.primaryTextColor
            }
            Button {
                objectName: "refreshButton"
                text: viewer.refreshText
                onClicked: viewer.loadLog()
            }
            Button {
                objectName: "clearButton"
                text: viewer.clearText
                onClicked: viewer.clearLog()
            }
            Button {
                objectName: "exportButton"
                text: viewer.exportText
                onClicked: root.exportLog()
            }
            Button {
                objectName: "closeButton"
                text: viewer.closeText
                onClicked: root.dismissRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: root.theme.borderColor
            opacity: 0.5
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: root.theme.sidebarBackground

            ScrollView {
                id: scroller
                anchors.fill: parent
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn

                TextEdit {
                    id: logText
                    objectName: "logContent"
                    width: scroller.availableWidth
                    padding: 12
                    text: viewer.logContent
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: root.theme.primaryTextColor
                    selectionColor: root.theme.accentColor
                }
            }

            // The end of the log comes into view whenever the text changes.
            NumberAnimation {
                id: scrollToEnd
                target: scroller.contentItem
                property: "contentY"
                duration: 250
                easing.type: Easing.InOutQuad
            }
            Connections {
                target: viewer
                function onLogContentChanged() {
                    const flick = scroller.contentItem
                    scrollToEnd.to = Math.max(0, logText.height - flick.height)
                    scrollToEnd.restart()
                }
            }
        }
    }

    Text {
        objectName: "exportError"
        visible: viewer.exportError.length > 0
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; bottomMargin: 16 }
        text: viewer.exportError
        color: "#D70015"
        font.pixelSize: 12
    }

    // Escape closes the viewer like the close button.
    Shortcut {
        sequence: "Escape"
        enabled: root.visible
        onActivated: root.dismissRequested()
    }

    function exportLog() {
        const chooser = exportChooser.createObject(root) as FileDialog
        chooser.open()
    }

    Component {
        id: exportChooser

        FileDialog {
            objectName: "exportChooser"
            fileMode: FileDialog.SaveFile
            // The viewer asks itself, the same way whichever dialog the platform shows. (Qt 6.4's
            // type description of the dialog lacks its options' type, which QML itself knows.)
            options: FileDialog.DontConfirmOverwrite // qmllint disable type property
            acceptLabel: viewer.saveText
            nameFilters: ["Text (*.txt)"]
            defaultSuffix: "txt"
            currentFolder: viewer.proposedExportFolder()
            selectedFile: viewer.proposedExportLocation()
            onAccepted: {
                viewer.chooseExportTarget(selectedFile, currentFolder)
                destroy()
            }
            onRejected: destroy()
        }
    }

    Dialog {
        id: replaceQuestion
        objectName: "replaceQuestion"
        parent: root
        anchors.centerIn: parent
        width: 400
        padding: 16
        modal: true
        closePolicy: Popup.CloseOnEscape
        visible: viewer.replaceQuestion.length > 0
        onRejected: viewer.cancelReplace()

        contentItem: Text {
            text: viewer.replaceQuestion
            wrapMode: Text.Wrap
            font.pixelSize: 13
        }
        footer: DialogButtonBox {
            Button {
                objectName: "confirmReplaceButton"
                text: viewer.replaceText
                DialogButtonBox.buttonRole: Dialog.DestructiveRole
                onClicked: viewer.confirmReplace()
            }
            Button {
                objectName: "cancelReplaceButton"
                text: viewer.cancelText
                DialogButtonBox.buttonRole: Dialog.RejectRole
                onClicked: viewer.cancelReplace()
            }
        }
    }
}
