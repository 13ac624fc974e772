import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// Ask the store a question about the product; an empty question is sent too.
Dialog {
    id: dialog
    objectName: "ask-dialog"
    title: qsTr("Ask a question")
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    parent: Overlay.overlay

    signal submitted(string question)

    onOpened: field.focusField()
    onAccepted: submitted(field.text.trim())
    onClosed: field.text = ""

    NoteArea {
        id: field
        objectName: "ask-text"
        anchors { left: parent.left; right: parent.right }
        placeholderText: qsTr("Your question")
        minLines: 1
        maxLines: 3
        onSubmit: dialog.accept()
    }

    footer: DialogButtonBox {
        Button {
            objectName: "ask-cancel"
            kind: "text"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "ask-send"
            kind: "text"
            text: qsTr("Send")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
