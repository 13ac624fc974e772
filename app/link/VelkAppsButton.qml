import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

// The app bar's way to the family: the help centre's button, then the apps icon with its update
// badge. Once drawn it starts the run's quiet update check.
Row {
    id: root

    VelkHelpButton {}

    VelkAppsButtonState {
        id: buttonState
        place: appsButton
        Component.onCompleted: start()
    }

    ToolButton {
        id: appsButton
        objectName: "velk-apps"
        iconName: "apps"
        text: buttonState.tip
        Accessible.name: buttonState.badge > 0 ? text + " (" + buttonState.badge + ")" : text
        onClicked: Navigator.push("../link/VelkAppsPage")

        Rectangle {
            objectName: "velk-apps-badge"
            visible: buttonState.badge > 0
            x: parent.width - width - 2
            y: 2
            height: 16
            width: Math.max(16, badgeText.implicitWidth + 8)
            radius: 8
            color: HudTheme.pink
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: buttonState.badge
                textFormat: Text.PlainText
                color: HudTheme.onAccent
                font.pixelSize: 10
                font.weight: 800
            }
        }
    }
}
