import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// Ask to be told by e-mail when the product is back in stock; needs no sign-in.
Dialog {
    id: dialog
    objectName: "notify-dialog"
    title: qsTr("Tell me when it is back")
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    parent: Overlay.overlay

    signal submitted(string email)

    function openFor(email) {
        field.text = email
        open()
    }
    onOpened: field.forceActiveFocus()
    onAccepted: submitted(field.text.trim())

    TextField {
        id: field
        objectName: "notify-email"
        anchors { left: parent.left; right: parent.right }
        placeholderText: qsTr("Your email")
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onAccepted: dialog.accept()
    }

    footer: DialogButtonBox {
        Button {
            objectName: "notify-cancel"
            kind: "text"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "notify-send"
            kind: "text"
            text: qsTr("Notify me")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
