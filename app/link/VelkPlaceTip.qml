import QtQuick
import TalvorHud

// The tool tip of a placement's own control. The window's popup layer lies inside the zoom, which
// magnifies and clips it; placements lie outside, so their tips stand next to them, at 100 %, on the
// window itself.
Rectangle {
    id: tip
    property Item target
    property string text

    parent: target ? target.Window.contentItem : null
    z: 1000
    visible: false
    width: Math.min(label.implicitWidth + 16, 320)
    height: label.implicitHeight + 12
    radius: 8
    color: HudTheme.snack
    border.color: HudTheme.alpha(HudTheme.accent, 0.5)

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 304)
        text: tip.text
        textFormat: Text.PlainText
        color: HudTheme.onSnack
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    Timer {
        interval: 500
        running: tip.target && tip.target.hovered && tip.text !== ""
        onTriggered: tip.showBeside()
    }
    Connections {
        target: tip.target
        function onHoveredChanged() { if (!tip.target.hovered) tip.visible = false }
    }

    // Below the control, or above it near the window's foot; always inside the window.
    function showBeside() {
        if (!parent)
            return
        const at = target.mapToItem(parent, 0, 0)
        const below = at.y + target.height + 6
        x = Math.max(4, Math.min(at.x + (target.width - width) / 2, parent.width - width - 4))
        y = below + height <= parent.height ? below : Math.max(4, at.y - height - 6)
        visible = true
    }
}
