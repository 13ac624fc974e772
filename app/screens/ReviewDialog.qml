import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import TalvorHud
import Talvor

// Write or change the shopper's own review: stars 1-5, an optional title and text.
Dialog {
    id: dialog
    objectName: "review-dialog"
    title: qsTr("Your review")
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    parent: Overlay.overlay
    focus: true

    property int stars: 0
    signal submitted(int rating, string title, string body)

    // `own` is the shopper's review ({rating, title, body}) or an empty object.
    function openWith(own) {
        stars = own.rating || 0
        titleField.text = own.title || ""
        bodyField.text = own.body || ""
        open()
    }
    onOpened: titleField.forceActiveFocus()
    function send() {
        if (stars !== 0)
            accept()
    }
    onAccepted: submitted(stars, titleField.text.trim(), bodyField.text.trim())
    // The typed texts go with the dialog.
    onClosed: {
        titleField.text = ""
        bodyField.text = ""
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            Repeater {
                model: 5
                ToolButton {
                    required property int index
                    readonly property int number: index + 1
                    objectName: "star-" + number
                    iconName: dialog.stars >= number ? "star" : "star_border"
                    iconColor: dialog.stars >= number ? HudTheme.amber : HudTheme.muted
                    text: number + " ★"
                    Accessible.checkable: true
                    Accessible.checked: dialog.stars >= number
                    onClicked: dialog.stars = number
                }
            }
        }
        TextField {
            id: titleField
            objectName: "review-title"
            Layout.fillWidth: true
            placeholderText: qsTr("Title (optional)")
            onAccepted: dialog.send()
        }
        NoteArea {
            id: bodyField
            objectName: "review-body"
            Layout.fillWidth: true
            placeholderText: qsTr("What did you like or not? (optional)")
            minLines: 2
            maxLines: 4
            onSubmit: dialog.send()
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "review-cancel"
            kind: "text"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "review-send"
            kind: "text"
            text: qsTr("Send")
            enabled: dialog.stars !== 0
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
