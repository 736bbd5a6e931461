import QtQuick
import Quavermill.Ui

// The tab switcher: one title per tab and a single capsule under the selected one that springs
// to the tab the user picks. A language change rebuilds the titles and the capsule stands on the
// selected tab without sliding.
Item {
    id: control
    property var theme
    property int selectedTab: PlayModeTab.Songs
    // Asks the owner to select a tab; the owner's selectedTab comes back through the binding.
    signal tabSelected(int tab)

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 28

    TabBarModel {
        id: tabs
        localization: Services.localization
    }

    property bool sliding: false
    function selectTab(tab) {
        sliding = true
        tabSelected(tab)
        slideEnd.restart()
    }
    Timer { id: slideEnd; interval: 600; onTriggered: control.sliding = false }

    readonly property Item selectedItem: repeater.count > control.selectedTab ? repeater.itemAt(control.selectedTab) : null

    Rectangle {
        id: capsule
        objectName: "tabSelection"
        antialiasing: true
        height: 28
        radius: height / 2
        color: control.theme ? control.theme.accentColor : "transparent"
        visible: control.selectedItem !== null
        x: control.selectedItem ? row.x + control.selectedItem.x : 0
        width: control.selectedItem ? control.selectedItem.width : 0
        Behavior on x {
            enabled: control.sliding
            SpringAnimation { spring: 5.5; damping: 0.32; epsilon: 0.25 }
        }
        Behavior on width {
            enabled: control.sliding
            SpringAnimation { spring: 5.5; damping: 0.32; epsilon: 0.25 }
        }
    }

    Row {
        id: row
        x: 4
        spacing: 8
        Repeater {
            id: repeater
            model: tabs.titles
            delegate: Item {
                id: item
                objectName: "tab_" + index
                required property int index
                required property string modelData
                readonly property bool selected: index === control.selectedTab
                width: title.implicitWidth + 24
                height: 28
                Text {
                    id: title
                    anchors.centerIn: parent
                    text: item.modelData
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: control.theme ? (item.selected ? control.theme.buttonForeground : control.theme.primaryTextColor) : "black"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: control.selectTab(item.index)
                }
            }
        }
    }
}
