import QtQuick
import QtQuick.Templates as T
import TalvorHud

// Icon button for app bars; `iconName` is the icon, `text` its tooltip and accessible name.
T.ToolButton {
    id: control
    property string iconName
    property color iconColor: HudTheme.onSurface

    implicitWidth: 44
    implicitHeight: 44
    padding: 10
    focusPolicy: Qt.StrongFocus
    display: T.AbstractButton.IconOnly
    opacity: enabled ? 1 : 0.45

    Accessible.name: text
    Accessible.onPressAction: if (control.enabled) control.clicked()
    // Return acts once, as Space does: a held key's repeats would run the action again.
    Keys.onReturnPressed: (event) => control.keyClick(event)
    Keys.onEnterPressed: (event) => control.keyClick(event)
    function keyClick(event) {
        if (control.enabled && (!event.isAutoRepeat || control.autoRepeat))
            control.clicked()
    }

    T.ToolTip.visible: hovered && text !== ""
    T.ToolTip.text: text
    T.ToolTip.delay: 500

    contentItem: Icon {
        name: control.iconName
        color: control.iconColor
    }
    background: Rectangle {
        radius: width / 2
        color: control.down || control.hovered ? HudTheme.alpha(HudTheme.accent, 0.12) : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: HudTheme.accent
    }
}
