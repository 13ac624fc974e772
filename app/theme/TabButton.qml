import QtQuick
import QtQuick.Templates as T
import TalvorHud

// A bottom tab: icon over a small label; `badge` above zero shows a count on the icon.
T.TabButton {
    id: control
    property string iconName
    property int badge: 0

    implicitWidth: Math.max(80, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 64
    padding: 6
    focusPolicy: Qt.StrongFocus
    Accessible.name: badge > 0 ? text + " (" + badge + ")" : text
    Accessible.onPressAction: control.clicked()

    contentItem: Column {
        spacing: 2
        Item {
            width: 64
            height: 30
            anchors.horizontalCenter: parent.horizontalCenter
            Rectangle {
                anchors.fill: parent
                radius: 15
                color: control.checked ? HudTheme.alpha(HudTheme.accent, 0.20) : "transparent"
            }
            Icon {
                anchors.centerIn: parent
                name: control.iconName
                color: control.checked ? HudTheme.accent : HudTheme.muted
            }
            // Made only with a count to show: its text would cost a font of its own at start-up.
            Loader {
                active: control.badge > 0
                x: parent.width / 2 + 6
                y: -2
                sourceComponent: Rectangle {
                    height: 16
                    width: Math.max(16, badgeText.implicitWidth + 8)
                    radius: 8
                    color: HudTheme.accent
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: control.badge
                        textFormat: Text.PlainText
                        color: HudTheme.onAccent
                        font.pixelSize: 10
                        font.weight: 800
                    }
                }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: control.text
            textFormat: Text.PlainText
            font.pointSize: 7.875 // 10.5 px at 96 dpi
            font.weight: control.checked ? 800 : 500
            color: control.checked ? HudTheme.accent : HudTheme.muted
        }
    }
    background: Rectangle {
        color: "transparent"
        border.width: control.visualFocus ? 1 : 0
        border.color: HudTheme.accent
        radius: 8
    }
}
