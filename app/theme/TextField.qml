import QtQuick
import QtQuick.Templates as T
import TalvorHud

// Filled field with a floating label: `placeholderText` is the label, shown small above the text once there is any.
T.TextField {
    id: control
    readonly property bool floated: activeFocus || text.length > 0

    implicitWidth: Math.max(200, contentWidth + leftPadding + rightPadding)
    implicitHeight: 52
    leftPadding: 12
    rightPadding: 12
    topPadding: placeholderText !== "" ? 22 : 12
    bottomPadding: placeholderText !== "" ? 6 : 12
    color: HudTheme.onSurface
    selectionColor: HudTheme.alpha(HudTheme.accent, 0.4)
    selectedTextColor: HudTheme.onSurface
    placeholderTextColor: HudTheme.muted
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 15
    selectByMouse: true
    Accessible.name: placeholderText

    // Esc clears what was typed; in an empty field it is left to the screen (back, close).
    Keys.onShortcutOverride: (event) => {
        if (event.key === Qt.Key_Escape && control.text.length > 0 && !control.readOnly)
            event.accepted = true
    }
    Keys.onEscapePressed: (event) => {
        if (control.text.length > 0 && !control.readOnly)
            control.clear()
        else
            event.accepted = false
    }

    Text {
        id: label
        text: control.placeholderText
        textFormat: Text.PlainText
        color: control.activeFocus ? HudTheme.accent : HudTheme.muted
        x: control.leftPadding
        y: control.floated ? 6 : (control.height - height) / 2
        font.pixelSize: control.floated ? 11 : 15
        elide: Text.ElideRight
        width: control.width - control.leftPadding - control.rightPadding
        Behavior on y { NumberAnimation { duration: 120 } }
        Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
    }

    background: Rectangle {
        implicitHeight: 52
        radius: 12
        color: HudTheme.field
        border.width: control.activeFocus ? 1.6 : 1
        border.color: control.activeFocus ? HudTheme.accent : HudTheme.line
    }
}
