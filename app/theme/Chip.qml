import QtQuick
import QtQuick.Templates as T
import TalvorHud

// A rounded choice chip; checked chips take the accent.
T.Button {
    id: control
    property string iconName
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 36
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.onPressAction: if (control.enabled) control.clicked()
    // Return acts once, as Space does: a held key's repeats would run the action again.
    Keys.onReturnPressed: (event) => control.keyClick(event)
    Keys.onEnterPressed: (event) => control.keyClick(event)
    function keyClick(event) {
        if (control.enabled && (!event.isAutoRepeat || control.autoRepeat))
            control.clicked()
    }
    contentItem: Row {
        spacing: 6
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            size: 16
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: control.text
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            color: control.checked ? HudTheme.accent : HudTheme.onSurface
            font.pixelSize: 13
            font.weight: 600
        }
    }
    background: Rectangle {
        radius: 20
        color: control.checked ? HudTheme.alpha(HudTheme.accent, 0.15)
                               : (control.hovered ? HudTheme.mix(HudTheme.alpha(HudTheme.accent, 0.06), HudTheme.chip) : HudTheme.chip)
        border.color: control.checked || control.visualFocus ? HudTheme.accent : HudTheme.line
    }
}
