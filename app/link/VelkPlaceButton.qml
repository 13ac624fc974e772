import QtQuick
import QtQuick.Templates as T
import TalvorHud
import Talvor

// A placement's button: filled (white with near-black text on a gradient) or outlined; it opens its
// link and is disabled without one.
T.Button {
    id: control
    property string url
    property bool primary: true
    property bool onGradient: false
    property color fg: HudTheme.onSurface
    property string iconName
    property bool compact: true

    enabled: url !== ""
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: compact ? 34 : 42
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.45

    readonly property color fill: onGradient ? "white" : HudTheme.accent
    readonly property color ink: primary ? (onGradient ? "#111111" : HudTheme.onAccent) : (onGradient ? fg : HudTheme.accent)

    Accessible.name: text
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    onClicked: VelkPlaces.open(url)

    contentItem: Row {
        spacing: 6
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            size: 18
            color: control.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            textFormat: Text.PlainText
            color: control.ink
            font.pixelSize: 13
            font.weight: 700
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: control.primary ? (control.down ? Qt.darker(control.fill, 1.15) : control.fill)
                               : (control.down || control.hovered ? Qt.rgba(1, 1, 1, 0.10) : "transparent")
        border.width: control.primary ? (control.visualFocus ? 2 : 0) : (control.visualFocus ? 2 : 1)
        border.color: control.primary ? control.ink : (control.onGradient ? control.fg : HudTheme.alpha(HudTheme.accent, 0.6))
    }
}
