import QtQuick
import QtQuick.Templates as T
import TalvorHud

// A card: surface at 92 %, radius 16, a faint accent outline, no elevation.
T.Frame {
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: 14
    background: Rectangle {
        radius: 16
        color: HudTheme.alpha(HudTheme.surface, 0.92)
        border.color: HudTheme.alpha(HudTheme.accent, 0.30)
    }
}
