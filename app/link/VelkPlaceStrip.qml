import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// A band of placements at the top or the foot of the window: at most 30 % of its height, scrolling
// when its pieces need more.
Rectangle {
    id: strip
    property var pieces: []
    property real maxHeight: 200
    property bool atTop: true

    visible: pieces.length > 0
    implicitHeight: visible ? Math.min(column.implicitHeight, maxHeight) : 0
    color: HudTheme.surface

    // The raised edge toward the screen it borders.
    Rectangle {
        anchors { left: parent.left; right: parent.right }
        y: strip.atTop ? strip.height : -height
        height: 4
        z: 1
        gradient: Gradient {
            GradientStop { position: 0; color: strip.atTop ? Qt.rgba(0, 0, 0, 0.35) : "transparent" }
            GradientStop { position: 1; color: strip.atTop ? "transparent" : Qt.rgba(0, 0, 0, 0.35) }
        }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right }
        y: strip.atTop ? strip.height - 1 : 0
        height: 1
        z: 1
        color: HudTheme.line
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        Column {
            id: column
            width: scroller.width
            Repeater {
                model: strip.pieces
                VelkPlaceItem {
                    required property var modelData
                    width: column.width
                    view: modelData
                    compact: true
                }
            }
        }
    }
}
