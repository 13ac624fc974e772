import QtQuick
import QtQuick.Templates as T
import TalvorHud

// Filled by default; `kind` "outlined" or "text" (also `flat: true`) for the quieter forms.
T.Button {
    id: control
    property string kind: flat ? "text" : "filled"
    property string iconName
    // The colour of the quieter forms' text and outline, and of the filled form; the accent unless set.
    property color tint: HudTheme.accent
    readonly property bool filled: kind === "filled"

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: kind === "text" ? 12 : 18
    rightPadding: leftPadding
    topPadding: kind === "text" ? 8 : 14
    bottomPadding: topPadding
    spacing: 8
    focusPolicy: Qt.StrongFocus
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

    contentItem: Row {
        spacing: control.spacing
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            size: 18
            anchors.verticalCenter: parent.verticalCenter
            color: label.color
        }
        Text {
            id: label
            text: control.text
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            font.weight: control.filled ? 800 : 700
            font.letterSpacing: control.filled ? 1.0 : (control.kind === "outlined" ? 0.6 : 0.3)
            color: control.filled ? HudTheme.onAccent : control.tint
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 44
        radius: 12
        color: control.filled ? (control.down ? Qt.darker(control.tint, 1.15) : control.tint)
                              : (control.down || control.hovered ? HudTheme.alpha(control.tint, 0.10) : "transparent")
        border.width: control.kind === "outlined" ? 1 : (control.visualFocus ? 2 : 0)
        border.color: control.kind === "outlined" ? HudTheme.alpha(control.tint, 0.6)
                                                  : HudTheme.onSurface
    }
}
