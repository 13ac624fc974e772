import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.MenuItem {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    padding: 10
    leftPadding: 14
    Accessible.name: text
    Accessible.onPressAction: control.triggered()
    contentItem: Row {
        spacing: 10
        Icon {
            visible: control.checkable
            name: control.checked ? "check" : ""
            size: 18
            color: HudTheme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            textFormat: Text.PlainText
            color: control.checked || control.highlighted ? HudTheme.accent : HudTheme.onSurface
            font.pixelSize: 14
            font.weight: control.checked ? 700 : 400
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 8
        color: control.highlighted ? HudTheme.alpha(HudTheme.accent, 0.10) : "transparent"
    }
}
