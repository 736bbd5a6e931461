import QtQuick
import QtQuick.Controls
import Quavermill.Ui

// The full-window lyrics panel: the current song's cover and texts on the left, its lyrics on the
// right with the sung line highlighted and brought to the middle, over a backdrop of the blurred
// cover. A breathing handle at the bottom and a double click on the backdrop close it.
Item {
    id: panel
    objectName: "lyricsView"
    property var theme
    // The presenter's flag; the panel closes by clearing it.
    property bool isPresented: true
    property url preloadedCover
    readonly property alias model: viewModel

    function closeLyrics() { panel.isPresented = false }

    LyricsViewModel {
        id: viewModel
        preloadedCover: panel.preloadedCover
    }

    // Takes every button and wheel turn that nothing of the panel uses, so nothing beneath it
    // reacts; a double click on it closes the panel.
    PanelBackdrop {
        objectName: "lyricsBackdrop"
        anchors.fill: parent
        theme: panel.theme
        blurredCoverSource: viewModel.backdropSource
        onDoubleClicked: panel.closeLyrics()
    }

    // The cover column, at mid-height on the leading side.
    Column {
        id: coverColumn
        objectName: "lyricsCoverColumn"
        x: 60
        width: 280
        anchors.verticalCenter: mainArea.verticalCenter
        anchors.verticalCenterOffset: 30
        spacing: 20

        Item {
            width: 280
            height: 280

            SoftShadow {
                objectName: "lyricsCoverShadow"
                blurRadius: 20
                cornerRadius: 12
                offsetY: 10
                color: Qt.rgba(0, 0, 0, 0.3)
            }
            Rectangle {
                objectName: "lyricsCoverPlaceholder"
                anchors.fill: parent
                radius: 12
                visible: !cover.visible
                color: Services.windowBackground(panel.theme.isDark)
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Qt.rgba(0.56, 0.56, 0.58, 0.3)
                }
                SystemImage {
                    anchors.centerIn: parent
                    name: "music.note"
                    color: panel.theme.iconSecondary
                    pointSize: 60
                }
            }
            Image {
                id: cover
                objectName: "lyricsCover"
                anchors.fill: parent
                source: viewModel.coverSource
                sourceSize.width: 280
                sourceSize.height: 280
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: false
                visible: status === Image.Ready
            }
        }

        Column {
            objectName: "lyricsSongBlock"
            visible: viewModel.hasSong
            width: 280
            spacing: 8
            Text {
                objectName: "lyricsSongTitle"
                width: parent.width
                text: viewModel.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 17
                font.bold: true
                color: panel.theme.primaryTextColor
            }
            Text {
                objectName: "lyricsSongArtist"
                width: parent.width
                text: viewModel.artist
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: panel.theme.secondaryTextColor
            }
            Text {
                objectName: "lyricsSongAlbum"
                width: parent.width
                text: viewModel.album
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 10
                color: panel.theme.secondaryTextColor
                opacity: 0.8
            }
        }
    }

    // Everything above the close handle.
    Item {
        id: mainArea
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: closeHandle.top }
    }

    // The lyrics column: the empty state or the lines.
    Item {
        id: lyricsColumn
        anchors {
            left: coverColumn.right; leftMargin: 60
            right: parent.right; rightMargin: 60
            top: mainArea.top; topMargin: 60
            bottom: mainArea.bottom
        }

        Column {
            objectName: "lyricsEmptyState"
            anchors.centerIn: parent
            width: parent.width
            spacing: 16
            visible: !viewModel.hasLyrics
            SystemImage {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "text.alignleft"
                color: panel.theme.iconSecondary
                opacity: 0.5
                pointSize: 48
            }
            Text {
                objectName: "lyricsEmptyText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: viewModel.noLyricsText
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: panel.theme.secondaryTextColor
            }
        }

        // Rows are built only for the lines on screen (and a little beyond), however long the
        // lyrics are.
        ListView {
            id: lyricsList
            objectName: "lyricsList"
            anchors.fill: parent
            visible: viewModel.hasLyrics
            clip: true
            spacing: viewModel.lineSpacing
            boundsBehavior: Flickable.StopAtBounds
            // No current item of the view's own: it would be kept alive however far it scrolls away.
            currentIndex: -1
            model: viewModel.lines
            ScrollIndicator.vertical: ScrollIndicator {}
            // The blank ends let the first and the last line reach the middle.
            header: Item { width: 1; height: viewModel.endSpace(lyricsList.height) }
            footer: Item { width: 1; height: viewModel.endSpace(lyricsList.height) }
            delegate: LyricLineView {
                required property int index
                required property bool isCurrent
                objectName: "lyricLine_" + index
                x: 40
                width: lyricsList.width - 80
                theme: panel.theme
                isCurrentLine: isCurrent
            }

            // Moving it by hand ends an automatic scroll.
            onMovementStarted: scrollAnimation.stop()

            // Where the list comes to rest with the row in the middle, as the view lays it out now;
            // `estimate` stands in while the row is not built.
            function centredContentY(index, estimate) {
                // Rows whose size changed since the last polish (the current line's font grows)
                // take their places first, or a late frame would aim at where they were.
                forceLayout()
                const row = itemAtIndex(index)
                return row ? viewModel.centredOffset(row.y, row.height, height, contentHeight, originY) : estimate
            }
            // The same before the row is built: the view positions itself there and comes back.
            function estimatedCentredContentY(index) {
                const from = contentY
                positionViewAtIndex(index, ListView.Center)
                const target = contentY
                contentY = from
                return target
            }
        }

        // The automatic scroll runs toward the row's centre as the layout has it at each frame, so
        // it ends on the centre even while the rows are still changing size.
        property int scrollIndex: -1
        property real scrollFrom: 0
        property real scrollEstimate: 0
        property real scrollProgress: 1
        onScrollProgressChanged: {
            if (scrollIndex < 0 || scrollIndex >= lyricsList.count)
                return
            const target = lyricsList.centredContentY(scrollIndex, scrollEstimate)
            lyricsList.contentY = scrollFrom + (target - scrollFrom) * scrollProgress
        }
        NumberAnimation {
            id: scrollAnimation
            target: lyricsColumn
            property: "scrollProgress"
            from: 0
            to: 1
            duration: 300
            easing.type: Easing.InOutQuad
            // A row far away is built only as the list arrives there: it then lands on its place.
            onFinished: {
                lyricsList.forceLayout()
                lyricsList.positionViewAtIndex(lyricsColumn.scrollIndex, ListView.Center)
            }
        }

        // Other lines start from the top without a scroll.
        Connections {
            target: viewModel.lines
            function onModelReset() { scrollAnimation.stop() }
        }
        Connections {
            target: viewModel
            function onScrollRequested(index) {
                scrollAnimation.stop()
                lyricsColumn.scrollIndex = index
                lyricsColumn.scrollFrom = lyricsList.contentY
                lyricsColumn.scrollEstimate = lyricsList.estimatedCentredContentY(index)
                scrollAnimation.start()
            }
        }
    }

    PanelCloseHandle {
        id: closeHandle
        objectName: "lyricsCloseHandle"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 10 }
        theme: panel.theme
        onClicked: panel.closeLyrics()
    }
}
