import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.Switch {
    id: control
    implicitWidth: implicitIndicatorWidth + (text ? spacing + implicitContentWidth : 0) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding + bottomPadding
    padding: 6
    spacing: 10
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.onToggleAction: control.toggle()
    Accessible.onPressAction: control.toggle()

    indicator: Rectangle {
        implicitWidth: 48
        implicitHeight: 28
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? HudTheme.alpha(HudTheme.accent, 0.35) : HudTheme.line
        border.color: control.visualFocus ? HudTheme.accent : "transparent"
        Rectangle {
            width: 20
            height: 20
            radius: 10
            y: 4
            x: control.checked ? parent.width - width - 4 : 4
            color: control.checked ? HudTheme.accent : HudTheme.muted
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        color: HudTheme.onSurface
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
