import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// Contact support: name, a phone or email to reply to, and the message. It stays open until the
// ticket is taken, so a refused one can be put right; what was typed goes when it closes.
Dialog {
    id: dialog
    objectName: "velk-help-contact-dialog"
    title: qsTr("Contact support")
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    parent: Overlay.overlay
    focus: true

    // Why the last try was refused (plain text), and whether one is on its way.
    property string error
    property bool sending

    signal submitted(string name, string contact, string message)

    // One ticket at a time is the page state's rule (its running "contact").
    function send() { submitted(nameField.text, contactField.text, messageField.text) }

    onOpened: nameField.forceActiveFocus()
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
            onSubmit: dialog.send()
        }
        // Read out as an alert when it comes. On the box: a label's own role turns back into plain
        // text once a screen reader connects.
        Item {
            Layout.fillWidth: true
            implicitHeight: reason.implicitHeight
            visible: dialog.error !== ""
            Accessible.role: Accessible.AlertMessage
            Accessible.name: dialog.error
            Label {
                id: reason
                objectName: "velk-help-contact-error"
                width: parent.width
                text: dialog.error
                color: HudTheme.red
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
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
            enabled: !dialog.sending
            onClicked: dialog.send()
        }
    }
}
