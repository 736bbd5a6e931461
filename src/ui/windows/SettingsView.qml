import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Shapes
import Quavermill.Ui

// The settings screen, 550 x 500, shown in a sheet: the interface language, the music folder
// with the library refresh, the library figures while a folder is known, and Done.
// The presenter hands in the library manager and the theme, and closes the sheet on
// dismissRequested (Done or Return).
Item {
    id: root

    property DataManager dataManager
    property var theme: Services.themeManager.currentTheme
    // The laboratory screen is a sheet of this screen, shown while this is true.
    property bool isLaboratoryPresented: false
    readonly property alias model: settings

    signal dismissRequested()

    width: 550
    height: 500

    SettingsViewModel {
        id: settings
        objectName: "settingsModel"
        dataManager: root.dataManager
        localization: Services.localization
    }

    SheetPlate {
        anchors.fill: parent
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: root.width; y2: root.height
            GradientStop { position: 0.0; color: root.theme.mainBackgroundStart }
            GradientStop { position: 1.0; color: root.theme.mainBackgroundEnd }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetPlate {
            objectName: "settingsHeader"
            Layout.fillWidth: true
            implicitHeight: titleText.implicitHeight + 32
            roundsBottom: false
            fillColor: root.theme.headerBackground

            Text {
                id: titleText
                objectName: "settingsTitle"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: settings.settingsTitle
                font.pixelSize: 17
                font.bold: true
                color: root.theme.primaryTextColor
            }
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            contentHeight: body.height + 32
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            Column {
                id: body
                x: 16
                y: 16
                width: scroller.availableWidth - 32
                spacing: 20

                SettingSection {
                    width: parent.width
                    theme: root.theme
                    title: settings.languageTitle

                    LanguageMenu {
                        width: parent.width
                        model: settings
                        theme: root.theme
                    }
                }

                SettingSection {
                    width: parent.width
                    theme: root.theme
                    title: settings.musicFolderTitle

                    Column {
                        width: parent.width
                        spacing: 12

                        MusicFolderRow {
                            width: parent.width
                            model: settings
                            theme: root.theme
                            onSelectFolderClicked: root.selectMusicFolder()
                        }
                        LibraryRefreshButton {
                            width: parent.width
                            model: settings
                            theme: root.theme
                        }
                    }
                }

                SettingSection {
                    objectName: "libraryStatisticsSection"
                    width: parent.width
                    visible: settings.showsLibraryStatistics
                    theme: root.theme
                    title: settings.libraryStatisticsTitle

                    LibraryFiguresRow {
                        width: parent.width
                        model: settings
                        theme: root.theme
                    }
                }
            }
        }

        SheetPlate {
            objectName: "settingsFooter"
            Layout.fillWidth: true
            implicitHeight: doneButton.implicitHeight + 32
            roundsTop: false
            fillColor: root.theme.headerBackground

            AbstractButton {
                id: doneButton
                objectName: "doneButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: doneText.implicitWidth + 48
                implicitHeight: doneText.implicitHeight + 20
                onClicked: root.dismissRequested()

                background: Rectangle {
                    radius: 8
                    color: root.theme.accentColor
                }
                contentItem: Text {
                    id: doneText
                    text: settings.doneTitle
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: root.theme.buttonForeground
                }
            }
        }
    }

    // Return is the sheet's default action.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible && !root.isLaboratoryPresented
        onActivated: root.dismissRequested()
    }

    // A new chooser for every use, so each one's answer is handled on its own.
    function selectMusicFolder() {
        const chooser = folderChooser.createObject(root) as FolderDialog;
        chooser.open();
    }

    Component {
        id: folderChooser

        FolderDialog {
            objectName: "folderChooser"
            acceptLabel: settings.folderChooserPrompt
            onAccepted: {
                settings.folderChosen(selectedFolder);
                destroy();
            }
            onRejected: destroy()
        }
    }

    // The laboratory screen's sheet, opened from the help menu.
    Sheet {
        id: laboratorySheet
        objectName: "laboratorySheet"
        theme: root.theme
        visible: root.isLaboratoryPresented
        onClosed: root.isLaboratoryPresented = false
        content: LaboratoryView {
            theme: root.theme
            onDismissRequested: laboratorySheet.close()
        }
    }
}
