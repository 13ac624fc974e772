import QtQuick
import QtQuick.Templates as T
import TalvorHud

T.Pane {
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    background: Rectangle { color: "transparent" }
}
