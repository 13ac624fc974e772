import QtQuick
import QtQuick.Templates as T
import TalvorHud

// App bar: flat, with an accent line at its foot.
T.ToolBar {
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8
    background: Rectangle {
        color: HudTheme.bar
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: HudTheme.alpha(HudTheme.accent, 0.35)
        }
    }
}
