import QtQuick
import QtQuick.Templates as T
import TalvorHud

// A list row: selected rows take the accent, icons are muted.
T.ItemDelegate {
    id: control
    property string iconName
    property string subtitle

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    spacing: 14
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
        spacing: control.spacing
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            color: control.highlighted ? HudTheme.accent : HudTheme.muted
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: control.availableWidth - (control.iconName !== "" ? 24 + control.spacing : 0)
            Text {
                width: parent.width
                text: control.text
                textFormat: Text.PlainText
                color: control.highlighted ? HudTheme.accent : HudTheme.onSurface
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: control.subtitle !== ""
                text: control.subtitle
                textFormat: Text.PlainText
                color: HudTheme.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
    background: Rectangle {
        color: control.highlighted ? HudTheme.alpha(HudTheme.accent, 0.10)
                                   : (control.down || control.hovered ? HudTheme.alpha(HudTheme.onSurface, 0.05) : "transparent")
        border.width: control.visualFocus ? 1 : 0
        border.color: HudTheme.accent
    }
}
