import QtQuick

// A titled group of the settings screens: the title above whatever content it is given.
// No background or padding of its own; the content brings its look.
Column {
    id: section

    property string title
    required property var theme
    default property alias content: body.data

    spacing: 10

    Text {
        text: section.title
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: section.theme.secondaryTextColor
    }

    Item {
        id: body
        width: section.width
        height: childrenRect.height
    }
}
