import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// Contact support: name, a phone or email to reply to, and the message. What was typed is not kept.
Dialog {
    id: dialog
    objectName: "velk-help-contact-dialog"
    title: qsTr("Contact support")
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    parent: Overlay.overlay
    focus: true

    signal submitted(string name, string contact, string message)

    onOpened: nameField.forceActiveFocus()
    onAccepted: submitted(nameField.text, contactField.text, messageField.text)
    onClosed: {
        nameField.clear()
        contactField.clear()
        messageField.text = ""
    }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right }
        spacing: 10
        TextField {
            id: nameField
            objectName: "velk-help-contact-name"
            Layout.fillWidth: true
            placeholderText: qsTr("Your name")
            onAccepted: contactField.forceActiveFocus()
        }
        TextField {
            id: contactField
            objectName: "velk-help-contact-reach"
            Layout.fillWidth: true
            placeholderText: qsTr("Phone or email")
            inputMethodHints: Qt.ImhNoAutoUppercase
            onAccepted: messageField.focusField()
        }
        NoteArea {
            id: messageField
            objectName: "velk-help-contact-message"
            Layout.fillWidth: true
            placeholderText: qsTr("Your message")
            minLines: 3
            maxLines: 3
            onSubmit: dialog.accept()
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "velk-help-contact-cancel"
            kind: "text"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "velk-help-contact-send"
            kind: "text"
            text: qsTr("Send")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
