import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// Confirms a cancel. One that takes effect at once asks nothing more; asking the store takes an
// optional reason. "Keep it" closes without doing anything.
Dialog {
    id: dialog
    objectName: "cancel-dialog"
    property bool now: true
    title: now ? qsTr("Cancel this order?") : qsTr("Ask the store to cancel?")
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    parent: Overlay.overlay

    signal confirmed(string reason)

    function ask(atOnce) {
        now = atOnce
        open()
    }

    // The safe answer has the keys first: a doubled Return must not cancel the order.
    onOpened: now ? keep.forceActiveFocus() : field.focusField()
    onAccepted: confirmed(now ? "" : field.text.trim())
    onClosed: field.text = ""

    NoteArea {
        id: field
        objectName: "cancel-reason"
        visible: !dialog.now
        anchors { left: parent.left; right: parent.right }
        placeholderText: qsTr("Reason (optional)")
        minLines: 1
        maxLines: 3
        onSubmit: dialog.accept()
    }

    footer: DialogButtonBox {
        Button {
            id: keep
            objectName: "cancel-keep"
            kind: "text"
            text: qsTr("Keep it")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "cancel-confirm"
            kind: "text"
            tint: HudTheme.red
            text: dialog.now ? qsTr("Cancel order") : qsTr("Ask to cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
