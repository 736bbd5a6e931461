import QtQuick
import Quavermill.Ui

// A daily record's cover: the calendar's cover view with a larger note symbol.
AlbumCoverImage {
    symbolPointSize: 26
}
