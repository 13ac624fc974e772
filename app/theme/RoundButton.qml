import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.RoundButton {
    id: control
    property string iconName
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.onPressAction: control.clicked()
    contentItem: Icon {
        name: control.iconName
        size: 20
        color: HudTheme.accent
    }
    background: Rectangle {
        radius: control.radius
        color: control.down ? HudTheme.alpha(HudTheme.accent, 0.2) : HudTheme.chip
        border.color: control.visualFocus ? HudTheme.accent : HudTheme.line
    }
}
