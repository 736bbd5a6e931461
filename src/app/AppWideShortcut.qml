import QtQuick
import QtQuick.Controls

// Carries a menu item's key to every window of the app (about, song information): the item's own
// key acts only while the main window has the focus. In the main window both hold the key, and Qt
// hands each press to one of them, this one as an ambiguous activation: each press triggers the
// item once.
Shortcut {
    required property Action action

    sequence: action.shortcut
    context: Qt.ApplicationShortcut
    onActivated: action.trigger()
    onActivatedAmbiguously: action.trigger()
}
