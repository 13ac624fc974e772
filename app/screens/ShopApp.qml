import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// The root: the first screen follows the session (progress, store chooser, or the shell of the chosen store).
Item {
    id: root
    objectName: "shop-app"

    palette.window: HudTheme.background
    palette.windowText: HudTheme.onSurface
    palette.base: HudTheme.field
    palette.text: HudTheme.onSurface
    palette.button: HudTheme.chip
    palette.buttonText: HudTheme.onSurface
    palette.highlight: HudTheme.accent
    palette.highlightedText: HudTheme.onAccent
    palette.placeholderText: HudTheme.muted
    palette.mid: HudTheme.line

    // A new key means a new first screen: another store builds a fresh shell.
    readonly property string screenKey: !Session.loaded ? "progress"
                                      : !Session.hasStore ? "stores" : "shell:" + Session.slug

    Rectangle {
        anchors.fill: parent
        color: HudTheme.background
    }

    VelkPlacesHost {
        anchors.fill: parent
        VelkZoom {
            id: zoom
            anchors.fill: parent
            maxZoom: 4
            StackView {
                id: stack
                objectName: "screen-stack"
                anchors.fill: parent
                focus: true
            }
            // Notices zoom with the screens and stay clear of the placement strips; they show in the
            // part that is in view.
            SnackHost {
                id: notices
                anchors.fill: parent
                shownArea: zoom.shownArea
            }
        }
    }

    // Esc closes a notice that waits to be closed, else goes back like Alt+Left; the first screen has
    // nowhere to go back to.
    Shortcut {
        sequence: "Esc"
        enabled: notices.waiting || stack.depth > 1
        onActivated: notices.waiting ? notices.close() : stack.pop()
    }
    Shortcut {
        sequence: "Alt+Left"
        enabled: stack.depth > 1
        onActivated: stack.pop()
    }

    Connections {
        target: Navigator
        function onPushRequested(screen, properties) {
            stack.push(Qt.resolvedUrl(screen + ".qml"), properties)
        }
        function onPopRequested() {
            if (stack.depth > 1)
                stack.pop()
        }
        function onHomeRequested() {
            if (stack.depth > 1)
                stack.pop(null)
        }
    }

    // By address, not as inline components: only the first screen's types are loaded before the first frame.
    function showFirstScreen() {
        if (screenKey === "progress")
            stack.replace(null, Qt.resolvedUrl("ProgressScreen.qml"), {}, StackView.Immediate)
        else if (screenKey === "stores")
            stack.replace(null, Qt.resolvedUrl("StoresScreen.qml"), { closeOnPick: false }, StackView.Immediate)
        else
            stack.replace(null, Qt.resolvedUrl("HomeShell.qml"), {}, StackView.Immediate)
    }
    // The key's first value arrives while the root is being created; a handler declared on the key
    // would build that first screen once more when the root completes. Listen only from then on.
    Component.onCompleted: {
        showFirstScreen()
        screenKeyChanged.connect(showFirstScreen)
    }
}
