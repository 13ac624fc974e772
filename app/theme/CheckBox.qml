import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.CheckBox {
    id: control
    implicitWidth: implicitIndicatorWidth + (text ? spacing + implicitContentWidth : 0) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding + bottomPadding
    padding: 6
    spacing: 10
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // The toggle action flips `checked` without a click; report it as one.
    Accessible.onToggleAction: { control.toggle(); control.clicked() }
    Accessible.onPressAction: { control.toggle(); control.clicked() }

    indicator: Rectangle {
        implicitWidth: 22
        implicitHeight: 22
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 6
        color: control.checked ? HudTheme.accent : HudTheme.field
        border.color: control.checked || control.visualFocus ? HudTheme.accent : HudTheme.line
        Icon {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 18
            color: HudTheme.onAccent
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        color: HudTheme.onSurface
        font.pixelSize: 14
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}
