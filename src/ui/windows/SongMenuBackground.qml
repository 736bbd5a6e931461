import QtQuick

// The card under the song context menu and its submenu.
Rectangle {
    required property var theme
    implicitWidth: 200
    color: theme.cardBackground
    border.color: theme.borderColor
    radius: 6
}
