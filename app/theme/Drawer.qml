import QtQuick
import QtQuick.Templates as T
import TalvorHud

// Used as a bottom sheet: rounded top corners on the surface colour.
T.Drawer {
    id: control
    edge: Qt.BottomEdge
    parent: T.Overlay.overlay
    implicitWidth: Math.max(implicitBackgroundWidth, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, contentHeight + topPadding + bottomPadding)
    width: parent ? parent.width : implicitWidth
    // In the zoom the popup layer places it: across the visible part of the window, in from its foot.
    padding: 20
    topPadding: 28
    // The templates move a drawer only through these: without them it opens at position 0, out of sight.
    enter: Transition { SmoothedAnimation { velocity: 5 } }
    exit: Transition { SmoothedAnimation { velocity: 5 } }

    background: Item {
        clip: true
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -22
            radius: 22
            color: HudTheme.surface
            border.color: HudTheme.alpha(HudTheme.accent, 0.35)
        }
        Rectangle {
            width: 40
            height: 4
            radius: 2
            y: 10
            anchors.horizontalCenter: parent.horizontalCenter
            color: HudTheme.line
        }
    }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
}
