import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// Shows Notices at the foot of the window: floating, radius 12, accent outline; closes by itself
// after four seconds unless the notice is persistent, which has a close button (and Esc, in the root).
Item {
    id: host
    property string text
    property string actionLabel
    property string actionId
    property bool persistent
    property bool open: false
    // A notice stays until it is closed or used.
    readonly property bool waiting: open && persistent
    // The part of the host in view: under a zoom only part of it is. The notice keeps to the foot of
    // that part, as far from its edges on screen as at 100 %.
    property rect shownArea: Qt.rect(0, 0, width, height)
    readonly property real magnified: shownArea.width > 0 ? width / shownArea.width : 1
    readonly property real widest: shownArea.width - 24 / magnified

    function close() { open = false }

    Connections {
        target: Notices
        function onShown(text, actionLabel, actionId, persistent) {
            host.text = text
            host.actionLabel = actionLabel
            host.actionId = actionId
            host.persistent = persistent
            host.open = true
            if (persistent) timer.stop(); else timer.restart()
        }
    }
    Timer {
        id: timer
        interval: 4000
        onTriggered: host.close()
    }

    Rectangle {
        id: box
        objectName: "snack"
        opacity: host.open ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        x: host.shownArea.x + (host.shownArea.width - width) / 2
        y: host.shownArea.y + Math.max(6 / host.magnified, host.shownArea.height - height - 84 / host.magnified)
        width: Math.min(host.widest, row.implicitWidth + (host.persistent ? 20 : 32))
        height: row.implicitHeight + 24
        radius: 12
        color: HudTheme.snack
        border.color: HudTheme.alpha(HudTheme.accent, 0.5)
        Accessible.role: Accessible.AlertMessage
        Accessible.name: host.text

        // Made with the first notice: a run without one never lays out its texts.
        Loader {
            id: row
            anchors.centerIn: parent
            active: host.open || item !== null
            sourceComponent: Row {
                spacing: 12
                Label {
                    width: Math.min(implicitWidth, host.widest - 56 - (action.visible ? action.width : 0)
                                                    - (dismiss.visible ? dismiss.width : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    text: host.text
                    color: HudTheme.onSnack
                    wrapMode: Text.Wrap
                }
                Button {
                    id: action
                    objectName: "snack-action"
                    visible: host.actionLabel !== ""
                    kind: "text"
                    text: host.actionLabel
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: {
                        host.close()
                        Notices.actionTriggered(host.actionId)
                    }
                }
                ToolButton {
                    id: dismiss
                    objectName: "snack-close"
                    visible: host.persistent
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    iconColor: HudTheme.onSnack
                    text: qsTr("Close")
                    onClicked: host.close()
                }
            }
        }
    }
}
