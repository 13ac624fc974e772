import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// Asks whether the store delivers to a pincode. Keeps its text and last answer while its page lives.
Flow {
    id: root
    objectName: "pincode-check"
    spacing: 8

    PincodeCheckState { id: delivery }

    TextField {
        id: field
        objectName: "pincode"
        width: 120
        placeholderText: qsTr("Pincode")
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly
        onTextChanged: delivery.pincode = text
        onAccepted: delivery.check()
    }
    Button {
        objectName: "pincode-go"
        kind: "text"
        height: field.height
        text: qsTr("Check delivery")
        onClicked: delivery.check()
    }
    Label {
        objectName: "pincode-result"
        visible: delivery.result !== ""
        height: field.height
        verticalAlignment: Text.AlignVCenter
        text: delivery.result
        font.weight: Font.Bold
        color: delivery.tone === "green" ? HudTheme.green : delivery.tone === "red" ? HudTheme.red : HudTheme.onSurface
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
