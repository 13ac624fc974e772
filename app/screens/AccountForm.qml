import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TalvorHud
import Talvor

// Sign in to the chosen store's account, or create one. The owner puts it in a panel and may
// listen to done(); on the Account tab nobody listens, the session's change redraws the tab.
ColumnLayout {
    id: form
    objectName: "account-form"
    spacing: 12

    signal done()

    function focusFirst() {
        (formState.createMode ? nameField : loginField).forceActiveFocus()
    }

    AccountFormState {
        id: formState
        onDone: form.done()
    }

    component Field: TextField {
        property string iconName
        Layout.fillWidth: true
        leftPadding: 44
        Accessible.name: placeholderText
        onAccepted: formState.go()
        Icon {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: parent.iconName
            size: 20
            color: parent.activeFocus ? HudTheme.accent : HudTheme.muted
        }
    }

    Label {
        Layout.fillWidth: true
        text: formState.createMode ? qsTr("Create your account") : qsTr("Sign in")
        font: HudTheme.titleLarge
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    Label {
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        text: Session.storeName
        font: HudTheme.bodySmall
        color: HudTheme.muted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    Field {
        id: loginField
        objectName: "login-id"
        visible: !formState.createMode
        iconName: "person"
        placeholderText: qsTr("Email or mobile")
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onTextChanged: formState.login = text
    }
    Field {
        id: nameField
        objectName: "reg-name"
        visible: formState.createMode
        iconName: "person"
        placeholderText: qsTr("Name")
        onTextChanged: formState.name = text
    }
    Field {
        objectName: "reg-phone"
        visible: formState.createMode
        iconName: "phone"
        placeholderText: qsTr("Mobile")
        inputMethodHints: Qt.ImhDialableCharactersOnly
        onTextChanged: formState.phone = text
    }
    Field {
        objectName: "reg-email"
        visible: formState.createMode
        iconName: "email"
        placeholderText: qsTr("Email (optional)")
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onTextChanged: formState.email = text
    }
    Field {
        objectName: "login-pass"
        iconName: "lock"
        placeholderText: qsTr("Password")
        rightPadding: 52
        echoMode: formState.hidePassword ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        onTextChanged: formState.password = text
        ToolButton {
            objectName: "login-eye"
            anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
            iconName: formState.hidePassword ? "visibility" : "visibility_off"
            iconColor: HudTheme.muted
            text: formState.hidePassword ? qsTr("Show password") : qsTr("Hide password")
            onClicked: formState.hidePassword = !formState.hidePassword
        }
    }

    Label {
        objectName: "login-error"
        Layout.fillWidth: true
        visible: formState.error !== ""
        text: formState.error
        color: HudTheme.red
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
    }

    Button {
        id: goButton
        objectName: "login-go"
        // Label in the middle of the wide button; the width does not follow the padding.
        implicitWidth: implicitContentWidth + 36
        leftPadding: Math.max(18, (width - implicitContentWidth) / 2)
        Layout.fillWidth: true
        readonly property string label: formState.createMode ? qsTr("Create account") : qsTr("Sign in")
        text: formState.busy ? "" : label
        enabled: !formState.busy
        Accessible.name: label
        onClicked: formState.go()
        BusyIndicator {
            anchors.centerIn: parent
            width: 22
            height: 22
            running: formState.busy
            visible: formState.busy
        }
    }

    component LinkButton: Button {
        kind: "text"
        Layout.fillWidth: true
        contentItem: Label {
            text: parent.text
            color: HudTheme.accent
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    LinkButton {
        objectName: "login-switch"
        text: formState.createMode ? qsTr("I already have an account — sign in") : qsTr("New here? Create an account")
        onClicked: formState.switchMode()
    }
    LinkButton {
        objectName: "login-reset"
        visible: !formState.createMode
        text: qsTr("Forgot your password? Reset it on the store’s website.")
        onClicked: formState.openReset()
    }
}
