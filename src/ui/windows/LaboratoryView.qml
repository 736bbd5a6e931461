import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Quavermill.Ui

// The laboratory screen, 550 x 500, a sheet of the settings screen: one clean-data row that,
// after a confirmation, resets the preferences, the settings and the statistics, then closes.
Item {
    id: root

    required property var theme
    readonly property alias model: lab

    signal dismissRequested()

    width: 550
    height: 500

    LaboratoryViewModel {
        id: lab
        objectName: "laboratoryModel"
        services: Services
        onDismissRequested: root.dismissRequested()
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
            objectName: "laboratoryHeader"
            Layout.fillWidth: true
            implicitHeight: titleText.implicitHeight + 32
            roundsBottom: false
            fillColor: root.theme.headerBackground

            Text {
                id: titleText
                objectName: "laboratoryTitle"
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: lab.title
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

            Column {
                id: body
                x: 16
                y: 16
                width: scroller.availableWidth - 32
                spacing: 20

                SettingSection {
                    width: parent.width
                    theme: root.theme
                    title: lab.sectionTitle

                    AbstractButton {
                        id: cleanDataRow
                        objectName: "cleanDataRow"
                        width: parent.width
                        implicitHeight: 44
                        enabled: !lab.resetting
                        onClicked: lab.requestCleanData()

                        background: Rectangle {
                            radius: 8
                            color: root.theme.cardBackground
                        }
                        contentItem: RowLayout {
                            spacing: 8
                            SystemImage {
                                Layout.leftMargin: 12
                                name: "trash"
                                color: "#FF3B30"
                                pointSize: 14
                            }
                            Text {
                                Layout.fillWidth: true
                                text: lab.cleanDataTitle
                                font.pixelSize: 13
                                color: root.theme.primaryTextColor
                                opacity: cleanDataRow.enabled ? 1 : 0.5
                            }
                            // The reset is under way (the statistics may wait for another program).
                            BusyIndicator {
                                objectName: "cleanDataBusy"
                                Layout.rightMargin: 8
                                Layout.preferredWidth: 24
                                Layout.preferredHeight: 24
                                visible: lab.resetting
                                running: lab.resetting
                                palette.dark: root.theme.accentColor
                            }
                            SystemImage {
                                Layout.rightMargin: 12
                                visible: !lab.resetting
                                name: "chevron.right"
                                color: root.theme.secondaryTextColor
                                pointSize: 12
                            }
                        }
                    }
                }

                // Shown when the last reset could not empty the statistics.
                Rectangle {
                    objectName: "cleanDataFailure"
                    visible: lab.statisticsResetFailed
                    width: parent.width
                    height: visible ? failureColumn.implicitHeight + 24 : 0
                    radius: 8
                    color: Qt.rgba(1, 0.23, 0.19, 0.14)
                    border.color: Qt.rgba(1, 0.23, 0.19, 0.6)

                    Column {
                        id: failureColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 4
                        Text {
                            objectName: "cleanDataFailureText"
                            width: parent.width
                            text: lab.failureText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: root.theme.primaryTextColor
                        }
                        Text {
                            objectName: "cleanDataFailureDetail"
                            width: parent.width
                            text: lab.failureDetail
                            wrapMode: Text.Wrap
                            font.pixelSize: 11
                            color: root.theme.secondaryTextColor
                        }
                    }
                }

                Text {
                    objectName: "laboratoryCaption"
                    width: parent.width
                    topPadding: 20
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: lab.caption
                    font.pixelSize: 11
                    color: root.theme.secondaryTextColor
                }
            }
        }

        SheetPlate {
            objectName: "laboratoryFooter"
            Layout.fillWidth: true
            implicitHeight: doneButton.implicitHeight + 32
            roundsTop: false
            fillColor: root.theme.headerBackground

            AbstractButton {
                id: doneButton
                objectName: "laboratoryDoneButton"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                enabled: !lab.resetting
                opacity: enabled ? 1 : 0.5
                implicitWidth: doneText.implicitWidth + 48
                implicitHeight: doneText.implicitHeight + 20
                onClicked: root.dismissRequested()

                background: Rectangle {
                    radius: 8
                    color: root.theme.accentColor
                }
                contentItem: Text {
                    id: doneText
                    text: lab.doneTitle
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: root.theme.buttonForeground
                }
            }
        }
    }

    // Return is the sheet's default action, while no confirmation is asked.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible && !lab.showConfirmation && !lab.resetting
        onActivated: root.dismissRequested()
    }

    ConfirmationDialog {
        id: confirmation
        objectName: "cleanDataConfirmation"
        parent: root
        theme: root.theme
        title: lab.warningTitle
        message: lab.confirmationMessage
        confirmTitle: lab.confirmTitle
        cancelTitle: lab.cancelTitle
        destructive: true
        visible: lab.showConfirmation
        onConfirmed: lab.confirmCleanData()
        onCancelled: lab.cancelCleanData()
    }
}
