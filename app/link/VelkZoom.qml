import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// Zoom and pan of the whole interface, from 100% to maxZoom. Dialogs, menus and notices are drawn in
// here too, so they grow with the screens. Ctrl+wheel, Ctrl and +/-/0, touchpad or touch pinch;
// dragging pans while zoomed; the badge goes back to 100%.
Item {
    id: zoom
    objectName: "velk-zoom"
    property real maxZoom: 4
    default property alias content: stage.data
    // The part of the content in view (content coordinates), for what must stay in sight.
    readonly property rect shownArea: zoomState.shownArea
    clip: true

    VelkZoomState {
        id: zoomState
        maxScale: zoom.maxZoom
        area: zoom
        stage: stage
    }

    Item {
        id: stage
        objectName: "velk-zoom-stage"
        width: zoom.width
        height: zoom.height
        transform: Matrix4x4 { matrix: zoomState.transform }
    }

    VelkOverlayDock {
        id: dock
        overlay: zoom.Overlay.overlay
        stage: stage
    }
    Connections {
        target: zoomState
        function onTransformChanged() { dock.placePopups() }
    }

    // On the layer itself, so the screens have a press first: a click still reaches them, and a
    // drag, once it is one, pans.
    DragHandler {
        target: null
        enabled: zoomState.panEnabled
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        property point last
        onActiveChanged: last = Qt.point(0, 0)
        onTranslationChanged: {
            zoomState.panBy(translation.x - last.x, translation.y - last.y)
            last = Qt.point(translation.x, translation.y)
        }
    }
    PinchHandler {
        target: null
        minimumPointCount: 2
        property real last: 1
        onActiveChanged: last = 1
        onActiveScaleChanged: {
            zoomState.zoomBy(activeScale / last, zoom.mapFromItem(null, centroid.scenePosition))
            last = activeScale
        }
    }

    // Also while a dialog or menu is open: those take window shortcuts away from the screens, and the
    // dialog is what the shopper wants bigger. Whatever holds the keyboard (a placement over
    // everything) claims these keys first.
    Shortcut {
        sequences: ["Ctrl++", "Ctrl+="]
        context: Qt.ApplicationShortcut
        onActivated: zoomState.zoomIn()
    }
    Shortcut {
        sequence: "Ctrl+-"
        context: Qt.ApplicationShortcut
        onActivated: zoomState.zoomOut()
    }
    Shortcut {
        sequence: "Ctrl+0"
        context: Qt.ApplicationShortcut
        onActivated: zoomState.reset()
    }

    AbstractButton {
        id: badge
        objectName: "velk-zoom-reset"
        visible: zoomState.badgeShown
        anchors { right: parent.right; rightMargin: 10; top: parent.top; topMargin: 6 }
        z: 10
        padding: 8
        leftPadding: 12
        rightPadding: 14
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: zoomState.reset()
        Keys.onEnterPressed: zoomState.reset()
        text: zoomState.badgeText
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Reset zoom to 100%")
        Accessible.description: zoomState.levelText
        Accessible.onPressAction: zoomState.reset()
        onClicked: zoomState.reset()
        // Made when first shown: its fonts (and the arrow's fallback font) are not needed before.
        contentItem: Loader {
            active: badge.visible
            sourceComponent: Row {
                spacing: 6
                Icon {
                    name: "zoom_out_map"
                    size: 18
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: badge.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                    font.weight: 600
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        background: Rectangle {
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.72)
            border.width: badge.visualFocus ? 2 : 1
            border.color: badge.visualFocus ? HudTheme.accent : Qt.rgba(1, 1, 1, 0.10)
        }
    }
}
